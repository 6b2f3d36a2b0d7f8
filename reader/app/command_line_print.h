// The print forms of the command line, as the file-type table's print commands use them:
// "/p FILE" prints the document's first spread on the default printer, "/pt FILE PRINTER
// DRIVER PORT" on the printer named PRINTER; then the reader ends. The document opens as
// usual (it may still be downloading); the page is printed once its first spread is shown.
//
// KXW_PRINTER_PDF_FILE, a setting of the user's (README), names a PDF file that stands in for
// every printer, for a machine without one.
// Main thread only.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

class CMainFrame;
class CPagrinDoc;
class QPrinter;

namespace pagrin {

// The printer that a print form names: the printer called `printerName`, or the default
// printer when the name is empty; none when there is no such printer.
std::unique_ptr<QPrinter> CommandLinePrinter(const std::string& printerName);

class CommandLinePrintJob : public QObject {
 public:
  // Watches the frame's document; `done` gets whether a page was printed, once the first
  // spread is printed or the document can no longer be shown (refused or unreadable).
  CommandLinePrintJob(CMainFrame& frame, CPagrinDoc& document, std::string printerName,
                      std::function<void(bool printed)> done);

 private:
  void Check();

  CMainFrame& frame_;
  CPagrinDoc& document_;
  std::string printerName_;
  std::function<void(bool)> done_;
  QTimer timer_;
};

}  // namespace pagrin
