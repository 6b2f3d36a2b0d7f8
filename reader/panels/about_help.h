// The about and help panel: the reading tips, the short help, the service's name and web
// address, a button to the service's detailed help page and a close button. Modeless; it
// deletes itself when closed, and every request opens a new one.
#pragma once

#include <QDialog>

namespace pagrin {

class CAboutHelp : public QDialog {
 public:
  explicit CAboutHelp(QWidget* owner);

  // Opens a new panel over `owner` and shows it; the panel lives until it is closed.
  static CAboutHelp* Open(QWidget* owner);

  // Button 1001: the service's help page, through the desktop.
  void OnMoreHelp();
};

}  // namespace pagrin
