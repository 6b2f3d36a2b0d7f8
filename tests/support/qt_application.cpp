// The Qt application of a widget test program (library kxw_test_qt_application).
#include "tests/support/qt_application.h"

#include <gtest/gtest.h>

#include "platform/win/pooled_threads.h"

namespace kxw::test {
namespace {

QApplication* application = nullptr;

// Makes the application before the first test, so that fixtures may make widgets. It lives
// until the process ends: objects that tests leave to Qt's statics may still need it then.
// After the last test the pooled threads end, as at the end of the programs.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { Application(); }
  void TearDown() override { win::EndPooledThreads(); }
};
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

QApplication& Application() {
  if (!application) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    static int argc = 1;
    static char name[] = "kxw_qt_tests";
    static char* argv[] = {name, nullptr};
    application = new QApplication(argc, argv);
  }
  return *application;
}

}  // namespace kxw::test
