// The reader's image button: three pictures (hover, normal, pressed) chosen by the mouse,
// with the button's text, if any, drawn over them. A disabled button shows its normal
// picture faded.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace pagrin {

class CImageButton : public QAbstractButton {
 public:
  // A button with the dialog control number `id` (its object name is "button<id>").
  CImageButton(int id, QWidget* parent);

  int id() const { return id_; }

  // Sets the pictures by their numbers (button_art.h); 0 for normal or pressed uses the
  // hover picture. The button takes the hover picture's size.
  void SetBitmaps(int hover, int normal, int pressed);
  // The numbers in use: hover, normal, pressed.
  int HoverBitmap() const { return numbers_[0]; }
  int NormalBitmap() const { return numbers_[1]; }
  int PressedBitmap() const { return numbers_[2]; }

  bool IsHovering() const { return hover_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  int id_;
  int numbers_[3] = {0, 0, 0};
  QPixmap hoverPicture_;
  QPixmap normalPicture_;
  QPixmap pressedPicture_;
  bool hover_ = false;
};

}  // namespace pagrin
