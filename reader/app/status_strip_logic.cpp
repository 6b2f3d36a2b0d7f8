/*
 * Status-strip arithmetic with no widget involved. Every slider setter ends in PlaceThumb, so
 * thumbX_ always follows a_ and position_. NoticeRotation reads pairs of lines and advances them
 * on timer ticks.
 */
#include "reader/app/status_strip_logic.h"

#include <algorithm>
#include <fstream>

#include "common/codepage.h"

namespace pagrin {

void SliderState::SetClientWidth(int width) {
  // Example: width 1000 gives a = 348, so the slider runs from 362 to 637.
  a_ = (width - kTrackWidth) / 2;
  PlaceThumb();
}

void SliderState::SetCount(int count) {
  count_ = count;
  // Example: 5 spreads give 275 / 4 = 68.75 pixels per spread.
  step_ = count > 1 ? static_cast<float>(kSpan) / static_cast<float>(count - 1) : kSpan;
  PlaceThumb();
}

void SliderState::SetIndex(int index) {
  index_ = index;
  position_ = static_cast<float>(index) * step_;
  PlaceThumb();
}

void SliderState::Reset() {
  count_ = 0;
  index_ = 0;
  step_ = kSpan;
  position_ = 0;
  PlaceThumb();
}

void SliderState::PlaceThumb() {
  // Centres the thumb on the position: at 362 with position 0 this gives 351.5, truncated to 351.
  thumbX_ = static_cast<int>(static_cast<float>(sliderStart()) + position_ - kThumbWidth * 0.5f);
}

bool SliderState::Reacts(QPoint at) const {
  return count_ >= 2 && at.x() >= sliderStart() - 14 && at.x() <= sliderEnd() + 14;
}

bool SliderState::OnThumb(QPoint at) const {
  return at.y() >= 4 && at.y() <= 17 && at.x() >= thumbX_ && at.x() <= thumbX_ + kThumbWidth;
}

int SliderState::StepTowards(int x) const {
  const int target = x < thumbX_ ? index_ - 1 : index_ + 1;
  return std::clamp(target, 0, std::max(count_ - 1, 0));
}

int SliderState::DraggedThumbX(int x, int dragStartX) const {
  // Keeps the offset between the thumb and the grab point, within sliderStart - 12 to sliderEnd -
  // 10.
  return std::clamp(x + thumbX_ - dragStartX, sliderStart() - 12, sliderEnd() - 10);
}

int SliderState::IndexForThumbX(int newThumbX) const {
  const float delta = static_cast<float>(thumbX_ - newThumbX);
  // Rounds to the nearest step: a thumb dragged 40 pixels right at step 25 gives 1.6 + 0.5 = 2.1,
  // so two spreads on, capped at the last spread.
  if (delta < 0) return std::min(index_ + static_cast<int>(-delta / step_ + 0.5f), count_ - 1);
  return std::max(index_ - static_cast<int>(delta / step_ + 0.5f), 0);
}

void NoticeRotation::Load(const std::string& path) {
  pairs_.clear();
  ticks_ = 0;
  shown_ = 0;
  line1_.clear();
  line2_.clear();
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::vector<std::string> lines;
  // Reads at most 200 lines and strips CR from CRLF files; an odd last line gets an empty link.
  while (lines.size() < 2 * kMaxPairs && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(kxw::FromGbk(line));
  }
  for (std::size_t i = 0; i < lines.size(); i += 2)
    pairs_.push_back({lines[i], i + 1 < lines.size() ? lines[i + 1] : std::string()});
}

bool NoticeRotation::Tick() {
  const int before = ticks_++;
  // On the advancing tick the old lines stay and false is returned, so that tick is not repainted.
  if (before >= kTicksPerPair) {
    ticks_ = 0;
    if (!pairs_.empty()) shown_ = (shown_ + 1) % pairs_.size();
    return false;
  }
  if (pairs_.empty()) return false;
  line1_ = pairs_[shown_].text;
  line2_ = pairs_[shown_].link;
  return true;
}

int NoticeRotation::TextX(int rightLimit) const {
  const int width = 6 * static_cast<int>(kxw::ToGbk(line1_).size());
  // Example: 10 GBK bytes are 60 pixels; with limit 100 and ticks_ 1, 5 + 60 + 5 = 70 ≤ 100, so
  // the text starts at 10.
  return 5 * ticks_ + width + 5 <= rightLimit ? 5 + 5 * ticks_ : 5;
}

}  // namespace pagrin
