// The wait panel: the advertising control (the FirstConfig panel) above a line of progress
// text and a close button. It is shown while a document pack cannot be shown yet (waiting
// mode) and when a spread has not arrived (message mode, showing its creator's text).
#pragma once

#include <QWidget>
#include <string>

#include "platform/com/com.h"

class QGroupBox;
class QLabel;
class QPushButton;
class _DKXFFirstGG_OCX;

namespace pagrin {

class FirstGG : public QWidget {
 public:
  enum Mode { kWaiting = 0, kMessage = 1 };

  // Creates the panel with its advertising control (created by class id; without it the
  // panel shows an empty area). In message mode the progress line shows `text`.
  FirstGG(QWidget* parent, int mode, const std::string& text);
  ~FirstGG() override;

  // The progress line: the text when it is not empty; else, for a value of 0 or more,
  // "正在缓冲数据 %d %% ，请等待......"; else nothing.
  void ShowProgress(int value, const std::string& text);
  static std::string ProgressLine(int value, const std::string& text);

  // The close button: tells the control and destroys the panel.
  void OnCloseButton();
  // Shows or hides the close button ("× 关闭 返回阅读"), which is offered only while there
  // is a document to return to.
  void OfferReturn(bool offered);

  // The advertising control, or null when it could not be created.
  _DKXFFirstGG_OCX* Control() const;
  int mode() const { return mode_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int mode_;
  com::Object control_;
  QWidget* controlWindow_ = nullptr;
  QGroupBox* group_;
  QPushButton* closeButton_;
  QPushButton* adButton_;
  QLabel* progress_;
};

}  // namespace pagrin
