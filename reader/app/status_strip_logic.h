// The status strip's rules apart from its widget: the slider over the spreads (its place at
// a strip width, the thumb, clicks and drags) and the rotating notice lines of DispLine.dat.
#pragma once

#include <QPoint>
#include <QRect>
#include <string>
#include <vector>

namespace pagrin {

class SliderState {
 public:
  static constexpr int kTrackWidth = 303;
  static constexpr int kSpan = 275;  // from the slider's start to its end
  static constexpr int kThumbWidth = 21;
  static constexpr int kThumbHeight = 14;
  static constexpr int kThumbY = 3;

  // The strip's width: a = (width - 303) / 2, the slider from a + 14 to a + 289.
  void SetClientWidth(int width);
  // The number of spreads; the step is 275 / (count - 1), or 275 for fewer than two.
  void SetCount(int count);
  // The current spread: the thumb moves to index x step.
  void SetIndex(int index);
  // No document: count, index and thumb position 0.
  void Reset();

  int a() const { return a_; }
  int sliderStart() const { return a_ + 14; }
  int sliderEnd() const { return a_ + 14 + kSpan; }
  float step() const { return step_; }
  int count() const { return count_; }
  int index() const { return index_; }
  int thumbX() const { return thumbX_; }
  QRect ThumbRect(int x) const { return {x, kThumbY, kThumbWidth, kThumbHeight}; }

  // Whether a press at `at` lands on the slider at all (two spreads or more, within 14
  // pixels of its ends), and whether on the thumb.
  bool Reacts(QPoint at) const;
  bool OnThumb(QPoint at) const;
  // A press beside the thumb: one spread towards the press, kept within the spreads.
  int StepTowards(int x) const;
  // The thumb's place while it is dragged from `dragStartX` to `x`.
  int DraggedThumbX(int x, int dragStartX) const;
  // The spread a dragged thumb at `newThumbX` stands for.
  int IndexForThumbX(int newThumbX) const;

 private:
  void PlaceThumb();

  int a_ = 0;
  int count_ = 0;
  int index_ = 0;
  float step_ = kSpan;
  float position_ = 0;
  int thumbX_ = 0;
};

struct NoticePair {
  std::string text;
  std::string link;
};

class NoticeRotation {
 public:
  static constexpr std::size_t kMaxPairs = 100;
  static constexpr int kTicksPerPair = 3;

  // Reads the notice file afresh (GBK text, lines 1 and 2 the first pair, 3 and 4 the
  // second, ...; at most kMaxPairs pairs); a file that cannot be read gives none. The tick
  // count, the shown pair and both lines start again.
  void Load(const std::string& path);

  // One tick of the notice timer. Every fourth tick moves to the next pair (after the last
  // comes the first); the others show the current pair. True when the line is to be drawn.
  bool Tick();

  const std::vector<NoticePair>& pairs() const { return pairs_; }
  int tickCount() const { return ticks_; }
  std::size_t shownPair() const { return shown_; }
  const std::string& line1() const { return line1_; }  // the text shown
  const std::string& line2() const { return line2_; }  // its link
  // Where line 1 starts: sliding 5 pixels a tick while it still ends before `rightLimit`
  // (6 pixels a GBK byte), otherwise at 5.
  int TextX(int rightLimit) const;

 private:
  std::vector<NoticePair> pairs_;
  int ticks_ = 0;
  std::size_t shown_ = 0;
  std::string line1_;
  std::string line2_;
};

}  // namespace pagrin
