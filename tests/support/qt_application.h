// The one Qt application of a test program, under the offscreen platform.
#pragma once

#include <QApplication>

namespace kxw::test {

// The program's QApplication, made on the first call (main thread only). It shares OpenGL
// contexts, which Qt WebEngine needs set before the application exists. Programs that link
// kxw_test_qt_application get it made before their first test; it is never deleted.
QApplication& Application();

}  // namespace kxw::test
