// The caption bar of the client's frameless windows: a tiled picture that drags the window
// (Image1), the caption text over it (Label1), the small icon, and the minimise, maximise
// and close picture buttons at the right end. Two hidden buttons only hold the pictures of
// the maximise button's two looks: SpeedButton4 the look of a maximised window (restore),
// SpeedButton5 that of a normal one (maximise).
//
// The bar reports the mouse on its picture, text and icon to its window, in bar
// coordinates; it moves nothing itself. Main thread only; owned by its parent.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QMouseEvent;

namespace harrowen {

class PictureButton;

// The mouse on the drag area (picture, text or icon), in bar coordinates: what the window
// does with it. Every hook is required: the bar checks them where it is built.
struct CaptionHooks {
  std::function<void(Qt::MouseButton, QPoint)> onMouseDown;
  std::function<void(QPoint)> onMouseMove;
  std::function<void()> onMouseUp;
  std::function<void()> onDoubleClick;
};

class CaptionBar : public QWidget {
 public:
  CaptionBar(int height, const QString& caption, CaptionHooks hooks, QWidget* parent);

  // The maximise button takes the looks of SpeedButton4 (maximised) or SpeedButton5.
  void ShowMaximisedLook(bool maximised);

  QLabel* Image1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Image3 = nullptr;               // the icon
  PictureButton* SpeedButton1 = nullptr;  // minimise
  PictureButton* SpeedButton2 = nullptr;  // maximise and restore
  PictureButton* SpeedButton3 = nullptr;  // close
  PictureButton* SpeedButton4 = nullptr;  // hidden: the looks of a maximised window
  PictureButton* SpeedButton5 = nullptr;  // hidden: the looks of a normal window

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Keeps the buttons at the right end (the bar's resize handler).
  void PlaceButtons();

  CaptionHooks hooks_;
};

}  // namespace harrowen
