/*
 * Maps points on the strip picture to channels and builds the strip's widgets. StripHitTest and
 * StripChannelAt work on cells 41 pixels tall with slanted edges. ChannelStrip's event filter uses
 * the hit test to set the cursor over Image12. It passes presses on as raw picturePressed
 * coordinates, leaving the caller to resolve the channel. ImageButton paints one of three pictures
 * from its pressed and hover state, and AddButton relays each button's clicks as
 * buttonClicked(tag).
 */
#include "client/portal/channel_strip.h"

#include <QMouseEvent>
#include <QPainter>

namespace harrowen {

bool StripHitTest(int x, int y, int n) {
  // Only columns 2 to 31 can hit. For n=2, x=20, y=50: cell 0 (c=0) misses and cell 1 (c=41)
  // matches its body 41<50<73. The rows y==c and y==c+32 match neither band of the loop.
  if (x < 2 || x > 31) return false;
  for (int i = 0; i < n; ++i) {
    const int c = kStripPitch * i;
    if (c < y && y < c + 32) return true;
    if (c + 32 < y && y <= c + 41 && (x >= 13 || y - x < c + 30)) return true;
  }
  // The tail band below the last cell is checked even when n is 0, with c taken as 0.
  const int c = n > 0 ? kStripPitch * (n - 1) : 0;
  if (c + 13 < y && y <= c + 62) return (x < 13 && y - x <= c + 30) || (x >= 13 && y - x - c <= 25);
  return false;
}

int StripChannelAt(int current, int x, int y, int n) {
  if (!StripHitTest(x, y, n)) return -100;
  int k = y / kStripPitch;
  const int r = y - kStripPitch * k;
  // A point in the upper slanted corner of row k belongs to row k-1 unless k is current. For y=44,
  // x=25: k=1 and r=3, and 3-25 < -15, so it gives 0, or stays 1 when current is 1.
  if (x >= 13 && ((r <= 5 && r - x < -15) || (6 <= r && r <= 11 && r - x < -19)) && k != current)
    k -= 1;
  if (k == n) k = n - 1;
  // A row-0 point moved up by the slant gives -1, and this clamp brings it back to 0.
  if (k == -1) k = 0;
  return k;
}

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  // With WA_Hover set, the widget also receives hover events.
  setAttribute(Qt::WA_Hover);
}

void ImageButton::SetPictures(const QPixmap& normal, const QPixmap& over, const QPixmap& pressed) {
  normal_ = normal;
  over_ = over;
  pressed_ = pressed;
  resize(normal_.size());  // auto-size to the picture
  update();
}

QSize ImageButton::sizeHint() const { return normal_.size(); }

const QPixmap& ImageButton::Shown() const {
  // A missing pressed or mouse-over picture falls back to the next state, down to normal_.
  if (isDown() && !pressed_.isNull()) return pressed_;
  if (hovered_ && !over_.isNull()) return over_;
  return normal_;
}

void ImageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, Shown());
}

void ImageButton::enterEvent(QEnterEvent*) {
  // update() repaints, so Shown picks the mouse-over picture.
  hovered_ = true;
  update();
}

void ImageButton::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

ChannelStrip::ChannelStrip(QWidget* parent) : QWidget(parent) {
  setFixedWidth(kStripWidth);
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(236, 242, 250));
  setPalette(colours);
  Image12 = new QLabel(this);
  Image12->setGeometry(0, 0, kStripWidth, 96);
  // Mouse tracking delivers MouseMove without a pressed button, so the cursor follows the hit
  // test.
  Image12->setMouseTracking(true);
  Image12->installEventFilter(this);
  Image4 = new QWidget(this);
  Image4->setAutoFillBackground(true);
  QPalette line = Image4->palette();
  line.setColor(QPalette::Window, QColor(120, 150, 196));
  Image4->setPalette(line);
  // The 2-pixel line sits at the strip's right edge and is made tall enough for any window height.
  Image4->setGeometry(kStripWidth - 2, 0, 2, 4000);
}

ImageButton* ChannelStrip::AddButton(int tag, int left, int top, const QPixmap& normal,
                                     const QPixmap& over, const QPixmap& pressed,
                                     const std::string& hint, const std::string& url) {
  auto* button = new ImageButton(this);
  button->SetPictures(normal, over, pressed);
  button->move(left, top);
  button->setToolTip(QString::fromStdString(hint));
  button->setProperty("helpKeyword", QString::fromStdString(url));
  button->setProperty("tag", tag);
  connect(button, &QAbstractButton::clicked, this, [this, tag] { emit buttonClicked(tag); });
  button->show();
  // The list grows with null gaps up to tag. Reusing a tag replaces the pointer, but the earlier
  // button stays a child of the strip.
  if (static_cast<int>(buttons_.size()) <= tag) buttons_.resize(tag + 1, nullptr);
  buttons_[tag] = button;
  return button;
}

std::string ChannelStrip::ButtonUrl(int tag) const {
  if (tag < 0 || tag >= static_cast<int>(buttons_.size()) || !buttons_[tag]) return {};
  return buttons_[tag]->property("helpKeyword").toString().toStdString();
}

void ChannelStrip::ShowPicture(const QPixmap& picture) {
  Image12->setPixmap(picture);
  Image12->resize(picture.size());  // auto-size
  // The picture is lowered beneath its sibling buttons so they stay clickable.
  Image12->lower();
  Image12->repaint();
}

bool ChannelStrip::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Image12) {
    if (event->type() == QEvent::MouseMove) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      // channelCount must be set by the owner for this test to see any cell beyond the first.
      Image12->setCursor(StripHitTest(at.x(), at.y(), channelCount) ? Qt::PointingHandCursor
                                                                    : Qt::ArrowCursor);
    } else if (event->type() == QEvent::MouseButtonPress) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      emit picturePressed(at.x(), at.y());
      // The press is consumed here, while moves still reach the label.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace harrowen
