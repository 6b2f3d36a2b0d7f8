/*
 * Prints the first spread of a document opened from the command line by polling rather than
 * waiting on a signal. The constructor starts a repeating timer, and each tick runs Check, which
 * asks FirstSpreadShown whether the display is ready. When it is, Check prints through the frame's
 * hookup on the printer that CommandLinePrinter picks. When the document is no longer polling,
 * loading or loaded, Check gives up with false. In both cases the timer stops and `done` gets its
 * one answer.
 */
#include "reader/app/command_line_print.h"

#include <stdlib.h>

#include <QCoreApplication>
#include <QPrinter>
#include <QPrinterInfo>

#include "reader/app/main_frame.h"
#include "reader/app/pagrin_view.h"
#include "reader/app/reader_hookup.h"
#include "reader/document/pagrin_doc.h"

namespace pagrin {
namespace {

// Poll interval: about five checks per second while the document arrives.
constexpr int kCheckMs = 200;

// The first spread is shown once its worker is past the fit image.
bool FirstSpreadShown(CPagrinDoc& document, const CPagrinView& view) {
  const ReaderState& state = document.State();
  // Not shown yet when nothing is loaded, no spread is current, or the view has no display buffer.
  if (!state.DocumentLoaded || !state.CurrentSpread || view.DisplayBuffer().isNull()) return false;
  // The spread counts as shown once its worker's state has reached kSpreadMaxZoom or gone beyond
  // it.
  return state.CurrentSpread->state.load() >= kSpreadMaxZoom;
}

}  // namespace

std::unique_ptr<QPrinter> CommandLinePrinter(const std::string& printerName) {
  // A non-empty KXW_PRINTER_PDF_FILE wins over any printer name, including a named one.
  if (const char* file = getenv("KXW_PRINTER_PDF_FILE"); file && *file) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromLocal8Bit(file));
    return printer;
  }
  const QPrinterInfo info = printerName.empty()
                                ? QPrinterInfo::defaultPrinter()
                                : QPrinterInfo::printerInfo(QString::fromStdString(printerName));
  // An unknown name, or no default printer, gives null, and the job then reports false.
  if (info.isNull()) return nullptr;
  return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

CommandLinePrintJob::CommandLinePrintJob(CMainFrame& frame, CPagrinDoc& document,
                                         std::string printerName,
                                         std::function<void(bool printed)> done)
    : frame_(frame),
      document_(document),
      printerName_(std::move(printerName)),
      done_(std::move(done)) {
  timer_.callOnTimeout(this, [this] { Check(); });
  timer_.start(kCheckMs);
}

void CommandLinePrintJob::Check() {
  // done_ is moved out once an answer is given, so any later call returns at once.
  if (!done_) return;
  bool printed = false;
  if (FirstSpreadShown(document_, *frame_.View())) {
    // Ready messages of the worker that are still queued update the display first.
    QCoreApplication::processEvents();
    if (const std::unique_ptr<QPrinter> printer = CommandLinePrinter(printerName_))
      printed = frame_.Hookup().Print(*printer);
  } else if (document_.IsPolling() || document_.IsLoading() || document_.State().DocumentLoaded) {
    return;  // still on its way
  }
  timer_.stop();
  // Moved out before the call, so done_ is already empty while the callback runs.
  auto done = std::move(done_);
  done(printed);
}

}  // namespace pagrin
