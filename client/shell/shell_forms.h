// The windows that Harrowen creates at start-up after the main window and the download
// centre, hidden until the parts that use them show them: the settings dialog and the account
// pages window (the location dialog is client/location's, the pop-up ad window
// client/notices', the account login and account windows client/account's).
#pragma once

#include <QWidget>

#include "client/settings/settings_dialog.h"  // TForm3, the settings dialog

// A top-level window of the program with its caption.
class THarrowenWindow : public QWidget {
 public:
  THarrowenWindow(const char* caption, QWidget* owner) : QWidget(owner, Qt::Window) {
    setWindowTitle(QString::fromUtf8(caption));
  }
};
