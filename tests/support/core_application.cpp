// The Qt application of a test program without widgets (library kxw_test_core_application).
#include "tests/support/core_application.h"

#include <gtest/gtest.h>
#include <link.h>

#include <cerrno>
#include <string>

namespace kxw::test {
namespace {

QCoreApplication* application = nullptr;

class CoreEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { CoreApplication(); }
};
const auto* const coreEnvironment = ::testing::AddGlobalTestEnvironment(new CoreEnvironment);

// Every program that links this library tests code without widgets: none may come in. The
// libraries that a program links are loaded before its static objects are made, so what is
// loaded now is what it links; a control that a test loads later by its class id (with a
// property page of widgets) is no part of the code under test. The test is named after the
// program ("<program>.LinksNoWidgetLibrary"), so that each program's check has a name of its
// own.
const bool widgetsLinked = WidgetLibraryLoaded();
class NoWidgetsTest : public ::testing::Test {
 public:
  void TestBody() override { EXPECT_FALSE(widgetsLinked); }
};
const auto* const noWidgetsTest = ::testing::RegisterTest(
    program_invocation_short_name, "LinksNoWidgetLibrary", nullptr, nullptr, __FILE__, __LINE__,
    []() -> ::testing::Test* { return new NoWidgetsTest; });

}  // namespace

QCoreApplication& CoreApplication() {
  if (!application) {
    static int argc = 1;
    static char name[] = "kxw_core_tests";
    static char* argv[] = {name, nullptr};
    application = new QCoreApplication(argc, argv);
  }
  return *application;
}

bool WidgetLibraryLoaded() {
  bool loaded = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* found) {
        if (std::string(info->dlpi_name).find("Qt6Widgets") != std::string::npos)
          *static_cast<bool*>(found) = true;
        return 0;
      },
      &loaded);
  return loaded;
}

}  // namespace kxw::test
