// The control's about box, as its host shows it: one message box over the host's widgets.
#include <gtest/gtest.h>

#include <vector>

#include "swarmlet/swarmlet_ctrl.h"
#include "tests/support/message_answerer.h"
#include "tests/support/qt_application.h"

namespace swarmlet::test {
namespace {

TEST(SwarmletAbout, ShowsOneMessage) {
  kxw::test::Application();
  std::vector<win::Message> shown;
  win::test::SetMessageAnswerer([&](const win::Message& message) {
    shown.push_back(message);
    return win::MessageAnswer::kOk;
  });
  CSwarmletCtrl control;
  control.AboutBox();
  win::test::SetMessageAnswerer({});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].title, "关于 Swarmlet");
  EXPECT_NE(shown[0].text.find("Swarmlet"), std::string::npos);
}

}  // namespace
}  // namespace swarmlet::test
