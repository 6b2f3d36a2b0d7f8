// The pop-up ad window: a frameless window that stays on top, centred on the screen, with a
// 22-pixel title bar (drag, minimise, maximise and restore, close) over the advertising
// control that fills it. The login reply sets it up (the control's InitSys, its size) and
// shows it after a delay with ShowPopup; closing it tells the control to quit and hides it.
//
// Main thread only. Created at start-up, fifth of the program's windows.
#pragma once

#include <QTimer>
#include <QWidget>

#include <string>

#include "platform/com/com.h"

class _DKXFFirstGG_OCX;

namespace harrowen {
class CaptionBar;
}

class TForm5 : public QWidget {
 public:
  explicit TForm5(QWidget* owner = nullptr);
  ~TForm5() override;

  // The advertising control, or null when it is not registered.
  _DKXFFirstGG_OCX* Control() const;
  // The login reply's set-up: the control started on the pop-up's ini file, the window sized
  // (width and height of the whole window) and centred on the screen again.
  void SetUp(const std::string& configFile, int width, int height);
  // Shows the window and, 10 ms later, brings the caption text and icon to the front.
  void ShowPopup();

  void Timer1Timer();
  void Image1MouseDown(Qt::MouseButton button, QPoint inBar);
  void Image1MouseMove(QPoint inBar);
  void Image1MouseUp() { dragging_ = false; }
  void SpeedButton1Click();  // minimise
  void SpeedButton2Click();  // maximise or restore (also a double click on the bar)
  void SpeedButton3Click();  // close, after the control was told to quit

  harrowen::CaptionBar* Panel2 = nullptr;
  QWidget* Panel1 = nullptr;  // holds the control
  QTimer Timer1;

 private:
  void CentreOnScreen();

  com::Object control_;
  bool dragging_ = false;
  QPoint dragStart_;
};
