// The windows that Harrowen creates at start-up after the main window and the download
// centre, hidden until the parts that use them show them: the settings dialog, the location
// dialog and the account windows (the pop-up ad window: client/notices).
#pragma once

#include <QWidget>

// A top-level window of the program with its caption.
class THarrowenWindow : public QWidget {
 public:
  THarrowenWindow(const char* caption, QWidget* owner)
      : QWidget(owner, Qt::Window) {
    setWindowTitle(QString::fromUtf8(caption));
  }
};

class TForm3 : public THarrowenWindow {  // settings dialog
 public:
  explicit TForm3(QWidget* owner = nullptr) : THarrowenWindow("", owner) {}
};
class TForm4 : public THarrowenWindow {  // location dialog
 public:
  explicit TForm4(QWidget* owner = nullptr) : THarrowenWindow("系统设置", owner) {}
};
class TLongForm : public THarrowenWindow {  // account login
 public:
  explicit TLongForm(QWidget* owner = nullptr) : THarrowenWindow("用户登录", owner) {}
};
class TMangUser : public THarrowenWindow {  // account management page
 public:
  explicit TMangUser(QWidget* owner = nullptr) : THarrowenWindow("", owner) {}
};
class TForm2 : public THarrowenWindow {  // account pages (registration and others)
 public:
  explicit TForm2(QWidget* owner = nullptr) : THarrowenWindow("", owner) {}
};
