/*
 * SetBitmaps turns the three picture numbers into pixmaps once and sizes the button to the hover
 * picture. paintEvent only picks among these cached pixmaps. The enter, leave and focus-out
 * handlers set hover_ and repaint, and paintEvent reads it. Pressed wins over hover, and hover
 * wins over normal.
 */
#include "reader/app/image_button.h"

#include <QPainter>

#include "reader/app/button_art.h"

namespace pagrin {
namespace {

// Text of 19 or more characters wraps; for example, 18 characters stay on a single centred line.
constexpr int kLongText = 19;

}  // namespace

CImageButton::CImageButton(int id, QWidget* parent) : QAbstractButton(parent), id_(id) {
  setObjectName(QStringLiteral("button%1").arg(id));
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
}

void CImageButton::SetBitmaps(int hover, int normal, int pressed) {
  numbers_[0] = hover;
  // A 0 falls back to the hover number, so SetBitmaps(5, 0, 0) shows picture 5 in all three
  // states.
  numbers_[1] = normal ? normal : hover;
  numbers_[2] = pressed ? pressed : hover;
  hoverPicture_ = art::ButtonPicture(numbers_[0]);
  normalPicture_ = art::ButtonPicture(numbers_[1]);
  pressedPicture_ = art::ButtonPicture(numbers_[2]);
  resize(hoverPicture_.size());
  update();
}

QSize CImageButton::sizeHint() const { return hoverPicture_.size(); }

void CImageButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // A disabled button never shows its pressed or hover picture.
  const QPixmap& picture = isDown() && isEnabled() ? pressedPicture_
                           : hover_ && isEnabled() ? hoverPicture_
                                                   : normalPicture_;
  if (!isEnabled()) painter.setOpacity(0.38);
  painter.drawPixmap(QPoint(0, 0), picture);
  // Opacity goes back to full, so the text stays unfaded on a disabled button.
  painter.setOpacity(1.0);
  if (text().isEmpty()) return;
  const int flags = text().size() < kLongText ? Qt::AlignCenter | Qt::TextSingleLine
                                              : Qt::AlignCenter | Qt::TextWordWrap;
  painter.drawText(rect(), flags, text());
}

void CImageButton::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void CImageButton::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// Losing focus also drops the hover look, even with the mouse still over the button.
void CImageButton::focusOutEvent(QFocusEvent* event) {
  hover_ = false;
  update();
  QAbstractButton::focusOutEvent(event);
}

}  // namespace pagrin
