// The global hot key on a real X server (Xvfb): a probe program grabs Ctrl+F3 as the client
// does, and a key press made through the X test extension reaches it, with or without Num
// Lock. Without an X server (offscreen) registering fails quietly.
#include "client/frame/hot_keys.h"

#include <gtest/gtest.h>

#include "client/frame/tests/x_server.h"

namespace {

using harrowen::test::NextLine;

class X11HotKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Start("640x480")) GTEST_SKIP() << "Xvfb and xdotool are not installed";
  }
  void TearDown() override { harrowen::test::EndProcess(probe_); }

  harrowen::test::XServer server_;
  QProcess probe_;
};

TEST_F(X11HotKeyTest, CtrlF3ReachesTheProgramWithOrWithoutNumLock) {
  for (const QStringList& keys : {QStringList{"ctrl+F3"}, {"Num_Lock", "ctrl+F3", "Num_Lock"}}) {
    SCOPED_TRACE(keys.join(' ').toStdString());
    probe_.setProcessEnvironment(server_.Environment());
    probe_.start(HOT_KEY_PROBE, {});
    ASSERT_EQ(NextLine(probe_), "ready");
    server_.Input(QStringList{"key"} + keys);
    EXPECT_EQ(NextLine(probe_), "12858");
    probe_.waitForFinished(60000);
  }
}

TEST(HotKeysTest, WithoutAnXServerRegisteringFailsQuietly) {
  harrowen::GlobalHotKeys keys([](int) {});  // offscreen
  EXPECT_FALSE(keys.Register(12858, 3));
  EXPECT_FALSE(keys.Register(1, 13));
  keys.UnregisterAll();
}

}  // namespace
