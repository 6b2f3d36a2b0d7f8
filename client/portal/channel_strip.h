// The channel strip on the left of the portal: the strip picture Image12 (the current
// channel's picture, one cell of 41 pixels per channel with slanted edges) and one picture
// button per channel over it. Clicks on the buttons or on the picture choose a channel. The
// geometry is plain functions; the widget presents it. Main thread.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace harrowen {

inline constexpr int kStripPitch = 41;
inline constexpr int kStripWidth = 35;

// Whether the point (relative to the strip picture) lies on a channel's cell.
bool StripHitTest(int x, int y, int channelCount);
// The channel at the point, or -100 off the cells; `current` keeps the upper slanted part of
// its row.
int StripChannelAt(int current, int x, int y, int channelCount);

// A button drawn from three pictures (normal, mouse over, pressed), sized to the normal one.
class ImageButton : public QAbstractButton {
 public:
  explicit ImageButton(QWidget* parent = nullptr);
  void SetPictures(const QPixmap& normal, const QPixmap& over, const QPixmap& pressed);
  QSize sizeHint() const override;
  // The picture drawn now.
  const QPixmap& Shown() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QPixmap normal_, over_, pressed_;
  bool hovered_ = false;
};

// The strip panel (Panel3): Image12 on top, the 2-pixel line Image4 on its right, the
// buttons placed where their rows say.
class ChannelStrip : public QWidget {
  Q_OBJECT

 public:
  explicit ChannelStrip(QWidget* parent = nullptr);

  // Adds button `tag` at (left, top) with its three pictures (normal, mouse over, pressed),
  // hint and page address (kept as the button's "helpKeyword" property).
  ImageButton* AddButton(int tag, int left, int top, const QPixmap& normal, const QPixmap& over,
                         const QPixmap& pressed, const std::string& hint, const std::string& url);
  const std::vector<ImageButton*>& Buttons() const { return buttons_; }
  // The page address of channel `tag` ("" when there is no such button).
  std::string ButtonUrl(int tag) const;

  // Shows the strip picture, auto-sized to it.
  void ShowPicture(const QPixmap& picture);

  QLabel* Image12;
  QWidget* Image4;
  // The number of channels that the picture's hit tests use.
  int channelCount = 0;

 signals:
  // A channel button was clicked (suiImageButtonCurrClick).
  void buttonClicked(int tag);
  // The strip picture was pressed at (x, y) (Image12MouseDown).
  void picturePressed(int x, int y);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<ImageButton*> buttons_;
};

}  // namespace harrowen
