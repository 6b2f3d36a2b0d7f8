/*
 * Draws the pictures the caption bars use and a button that shows one of four ready-made pictures.
 * CaptionButtonPictures paints the four looks of one glyph by calling DrawLook with a different
 * face and ink colour for each. PictureButton keeps the set from SetPictures and takes the normal
 * look's size. paintEvent picks a look from the enabled state, the pressed state and hovered_,
 * which the enter and leave events keep up to date.
 */
#include "client/frame/picture_button.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace harrowen {

namespace {

// Paints one look: a rounded face with a translucent white outline, then the glyph in ink inside a
// box inset 5 pixels on every side. For example, a 19 x 19 picture gives a 9 x 9 box from 5 to 14.
QPixmap DrawLook(CaptionGlyph glyph, QSize size, QColor face, QColor ink) {
  QPixmap picture(size);
  // A transparent start keeps the pixels outside the rounded corners see-through.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(255, 255, 255, 160), 1));
  painter.setBrush(face);
  // The half-pixel inset keeps the 1-pixel outline inside the picture.
  painter.drawRoundedRect(QRectF(picture.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  painter.setPen(QPen(ink, 1.6));
  painter.setBrush(Qt::NoBrush);
  const QRectF box = QRectF(picture.rect()).adjusted(5, 5, -5, -5);
  switch (glyph) {
    case CaptionGlyph::kMinimise:
      painter.drawLine(QPointF(box.left(), box.bottom()), box.bottomRight());
      break;
    case CaptionGlyph::kMaximise: painter.drawRect(box); break;
    case CaptionGlyph::kRestore:
      // Two squares, each 3 pixels smaller than the box, one at its top right and one at its
      // bottom left, overlap like two windows.
      painter.drawRect(box.adjusted(3, 0, 0, -3));
      painter.drawRect(box.adjusted(0, 3, -3, 0));
      break;
    case CaptionGlyph::kClose:
      painter.drawLine(box.topLeft(), box.bottomRight());
      painter.drawLine(box.bottomLeft(), box.topRight());
      break;
  }
  return picture;
}

}  // namespace

ButtonPictures CaptionButtonPictures(CaptionGlyph glyph, QSize size) {
  // Only the close glyph turns red under the mouse. The array order (normal, mouse over, pressed,
  // disabled) must match the looks index that paintEvent uses.
  const QColor hot = glyph == CaptionGlyph::kClose ? QColor(214, 64, 48) : QColor(96, 150, 222);
  return {{DrawLook(glyph, size, QColor(44, 88, 160), Qt::white),
           DrawLook(glyph, size, hot, Qt::white),
           DrawLook(glyph, size, hot.darker(130), QColor(230, 230, 230)),
           DrawLook(glyph, size, QColor(120, 130, 150), QColor(190, 190, 190))}};
}

QPixmap CaptionBackground(int height) {
  QPixmap picture(8, height);
  QPainter painter(&picture);
  QLinearGradient band(0, 0, 0, height);
  band.setColorAt(0, QColor(74, 128, 201));
  band.setColorAt(1, QColor(16, 44, 99));
  painter.fillRect(picture.rect(), band);
  return picture;
}

QPixmap SmallIcon() {
  QPixmap icon(16, 16);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath page;
  page.moveTo(2, 1);
  page.lineTo(10, 1);
  page.lineTo(14, 5);
  page.lineTo(14, 15);
  page.lineTo(2, 15);
  page.closeSubpath();
  painter.setPen(QPen(QColor(20, 50, 110), 1));
  painter.setBrush(QColor(250, 250, 255));
  painter.drawPath(page);
  painter.fillRect(QRectF(4, 7, 8, 1.5), QColor(200, 40, 40));
  painter.fillRect(QRectF(4, 10, 8, 1), QColor(60, 90, 160));
  painter.fillRect(QRectF(4, 12, 6, 1), QColor(60, 90, 160));
  return icon;
}

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::ArrowCursor);
  setFocusPolicy(Qt::NoFocus);
}

void PictureButton::SetPictures(const ButtonPictures& pictures) {
  pictures_ = pictures;
  // A button with no normal picture keeps its size. Otherwise the device-independent size keeps a
  // high-density picture at its logical size.
  if (!pictures_.looks[0].isNull()) setFixedSize(pictures_.looks[0].deviceIndependentSize().toSize());
  update();
}

QSize PictureButton::sizeHint() const {
  return pictures_.looks[0].isNull() ? QSize(19, 19)
                                     : pictures_.looks[0].deviceIndependentSize().toSize();
}

void PictureButton::paintEvent(QPaintEvent*) {
  // Disabled wins over pressed, and pressed wins over mouse over.
  const int look = !isEnabled() ? 3 : isDown() ? 2 : hovered_ ? 1 : 0;
  QPainter(this).drawPixmap(0, 0, pictures_.looks[look]);
}

void PictureButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace harrowen
