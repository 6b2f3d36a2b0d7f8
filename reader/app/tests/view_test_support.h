// The reading view's tests: the Qt application, event pumping, waiting for the spread
// workers to come to rest, and looking at what the view shows.
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <functional>
#include <string>

#include "tests/support/qt_application.h"

class CPagrinView;
class CPagrinDoc;

namespace pagrin::test {

// The program's application (kxw::test::Application()).
inline QApplication& App() { return kxw::test::Application(); }
// Serves events for about `milliseconds`.
void Pump(int milliseconds = 10);
// Serves events until `done` holds; false after a generous limit.
bool PumpUntil(const std::function<bool()>& done);
// Serves events until no worker runs and no ready message waits.
void Settle(CPagrinView& view);
// Loads the pack in the document: the open operation, then the poll until loaded.
bool OpenAndLoad(CPagrinDoc& document, const std::string& pack);

// What the view shows on screen.
QImage Screenshot(CPagrinView& view);
// The share of sampled pixels that are not the view's background.
double PageShare(const QImage& image);
// True when the colour is near the band colour of the page.
bool ShowsPage(QRgb colour, int pageIndex);
// The usage log written so far (the document's buffered records flushed first).
std::string UsageLog(CPagrinDoc& document, const std::string& readerFolder);

}  // namespace pagrin::test
