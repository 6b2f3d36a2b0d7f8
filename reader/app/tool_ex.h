// The tool bar in the frame's top row. A placeholder for its buttons, tips and panel; it
// already keeps the full-screen state, which the frame's maximise command switches to.
#pragma once

#include <QRect>
#include <QWidget>

class CToolEx : public QWidget {
 public:
  static constexpr int kHeight = 51;
  // The room left free at the bottom of the screen in the full-screen state.
  static constexpr int kFullScreenBottomRoom = 27;

  explicit CToolEx(QWidget* parent = nullptr);

  bool IsFullScreen() const { return fullScreen_; }
  // Entering: remembers the frame's rectangle and lets the frame cover the screen but for
  // the bottom room; leaving: puts the frame back on the remembered rectangle.
  void ToggleFullScreen();

 private:
  bool fullScreen_ = false;
  QRect remembered_;
};
