// The main window's frame on a real X server (Xvfb) with real mouse input: a window dragged
// by its caption against the top edge of the screen collapses into the top strip, and the
// mouse touching the strip opens it again, although the button went up outside the strip.
#include <gtest/gtest.h>

#include "client/frame/tests/x_server.h"

namespace {

using harrowen::test::NextLine;

class X11FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Start("1024x768")) GTEST_SKIP() << "Xvfb and xdotool are not installed";
    probe_.setProcessEnvironment(server_.Environment());
    probe_.start(FRAME_PROBE, {});
    ASSERT_EQ(NextLine(probe_), "ready");
    ASSERT_EQ(NextLine(probe_), "300 200 281 556");
  }
  void TearDown() override { harrowen::test::EndProcess(probe_); }

  // Waits for the window to take the geometry `expected`; false when the probe ends first.
  bool WaitForGeometry(const std::string& expected) {
    for (std::string line = NextLine(probe_); !line.empty(); line = NextLine(probe_))
      if (line == expected) return true;
    return false;
  }

  harrowen::test::XServer server_;
  QProcess probe_;
};

TEST_F(X11FrameTest, StripOpensOnHoverAfterADragAgainstTheTopEdge) {
  // Press on the caption (12 pixels down the window), drag until the top is above 8.
  server_.Input({"mousemove", "360", "212"});
  server_.Input({"mousedown", "1"});
  server_.Input({"mousemove", "360", "100"});
  ASSERT_TRUE(WaitForGeometry("300 88 281 556"));
  server_.Input({"mousemove", "360", "15"});
  ASSERT_TRUE(WaitForGeometry("300 0 281 4"));
  server_.Input({"mouseup", "1"});  // below the strip

  server_.Input({"mousemove", "420", "0"});  // onto the strip, the top pixel row
  EXPECT_TRUE(WaitForGeometry("300 0 281 556"));
}

}  // namespace
