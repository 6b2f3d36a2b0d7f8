// A flat button drawn from four pictures (normal, mouse over, pressed, disabled), as the
// caption bars of the client's frameless windows use them, and the pictures those bars show.
#pragma once

#include <QAbstractButton>
#include <QPixmap>

#include <array>

namespace harrowen {

struct ButtonPictures {
  std::array<QPixmap, 4> looks;  // normal, mouse over, pressed, disabled
};

enum class CaptionGlyph { kMinimise, kMaximise, kRestore, kClose };
// The four looks of a caption button of `size` pixels.
ButtonPictures CaptionButtonPictures(CaptionGlyph glyph, QSize size);
// The caption bar's background picture, tiled across the bar: a vertical band of blues.
QPixmap CaptionBackground(int height);
// The window's small icon: a blue page with a fold.
QPixmap SmallIcon();

class PictureButton : public QAbstractButton {
 public:
  explicit PictureButton(QWidget* parent = nullptr);
  void SetPictures(const ButtonPictures& pictures);
  const ButtonPictures& Pictures() const { return pictures_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  ButtonPictures pictures_;
  bool hovered_ = false;
};

}  // namespace harrowen
