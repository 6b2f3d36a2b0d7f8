// The one Qt application of a test program without widgets: a QCoreApplication, made before
// the first test (library kxw_test_core_application). The library adds the test
// "<program>.LinksNoWidgetLibrary" to the program: it fails when the program links a widget
// library (one loaded before the program's start).
#pragma once

#include <QCoreApplication>

namespace kxw::test {

// The program's QCoreApplication (main thread only); it is never deleted.
QCoreApplication& CoreApplication();

// Whether a Qt widget library is loaded into this process.
bool WidgetLibraryLoaded();

}  // namespace kxw::test
