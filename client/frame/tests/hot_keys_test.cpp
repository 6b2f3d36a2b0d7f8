// The global hot key on a real X server (Xvfb): a probe program grabs Ctrl+F3 as the client
// does, and a key press made through the X test extension reaches it, with or without Num
// Lock. Without an X server (offscreen) registering fails quietly.
#include "client/frame/hot_keys.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

namespace {

class X11HotKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    xdotool_ = QStandardPaths::findExecutable("xdotool");
    if (xvfb.isEmpty() || xdotool_.isEmpty()) GTEST_SKIP() << "Xvfb and xdotool are not installed";
    // The server tells its display number on the descriptor named by -displayfd.
    server_.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    ASSERT_TRUE(server_.waitForStarted(30000));
    while (!server_.canReadLine()) ASSERT_TRUE(server_.waitForReadyRead(60000));
    display_ = ":" + QString::fromLatin1(server_.readLine()).trimmed();
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert("DISPLAY", display_);
    environment_.insert("QT_QPA_PLATFORM", "xcb");
  }
  void TearDown() override {
    for (QProcess* process : {&probe_, &server_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->terminate();
      if (!process->waitForFinished(30000)) process->kill();
      process->waitForFinished(30000);
    }
  }

  // The next line the probe prints.
  std::string ProbeLine() {
    while (!probe_.canReadLine())
      if (!probe_.waitForReadyRead(60000)) return "";
    return QString::fromLatin1(probe_.readLine()).trimmed().toStdString();
  }
  void Press(const QStringList& keys) {
    QProcess xdotool;
    xdotool.setProcessEnvironment(environment_);
    xdotool.start(xdotool_, QStringList{"key"} + keys);
    ASSERT_TRUE(xdotool.waitForFinished(60000));
    ASSERT_EQ(xdotool.exitCode(), 0);
  }

  QProcess server_, probe_;
  QString xdotool_, display_;
  QProcessEnvironment environment_;
};

TEST_F(X11HotKeyTest, CtrlF3ReachesTheProgramWithOrWithoutNumLock) {
  for (const QStringList& keys : {QStringList{"ctrl+F3"}, {"Num_Lock", "ctrl+F3", "Num_Lock"}}) {
    SCOPED_TRACE(keys.join(' ').toStdString());
    probe_.setProcessEnvironment(environment_);
    probe_.start(HOT_KEY_PROBE, {});
    ASSERT_EQ(ProbeLine(), "ready");
    Press(keys);
    EXPECT_EQ(ProbeLine(), "12858");
    probe_.waitForFinished(60000);
  }
}

TEST(HotKeysTest, WithoutAnXServerRegisteringFailsQuietly) {
  harrowen::GlobalHotKeys keys;  // offscreen
  EXPECT_FALSE(keys.Register(12858, 3));
  EXPECT_FALSE(keys.Register(1, 13));
  keys.UnregisterAll();
}

}  // namespace
