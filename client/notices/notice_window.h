// The notice window: a small window with a title and a text that slides up at the bottom
// right of the screen under the mouse, stays a while, and slides away. A click hides it and
// is reported to the hook given at construction (required). One notice at a time: a new one
// replaces the shown one.
//
// Main thread only.
#pragma once

#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;

namespace harrowen {

class NoticeWindow : public QWidget {
 public:
  explicit NoticeWindow(std::function<void()> onClick);
  ~NoticeWindow() override;

  int AnimateTime = 500;  // ms of the slide
  int StayTime = 6000;    // ms shown

  // Closes a shown notice and pops up this one.
  void Popup(const QString& title, const QString& text);
  void CloseNotice();

  QString Title() const;
  QString Text() const;
  // Where the notice rests, at the bottom right of the screen under the mouse.
  QPoint RestingPlace() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void SlideAway();

  std::function<void()> onClick_;
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
  QPropertyAnimation slide_;
  QTimer stay_;
};

}  // namespace harrowen
