// Test help: a private X server (Xvfb) for programs under test, and real input on it through
// the X test extension (xdotool). Skips the test when either is not installed.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

namespace harrowen::test {

class XServer {
 public:
  // Starts the server with one screen of `size` ("640x480"); false when Xvfb or xdotool is
  // not installed or the server does not start.
  bool Start(const QString& size) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    xdotool_ = QStandardPaths::findExecutable("xdotool");
    if (xvfb.isEmpty() || xdotool_.isEmpty()) return false;
    // A server that named its display but does not answer there is started again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (StartServer(xvfb, size) && Answers()) return true;
      Stop();
    }
    return false;
  }
  ~XServer() { Stop(); }

  // The environment of a program on this server.
  const QProcessEnvironment& Environment() const { return environment_; }

  // Runs xdotool with `arguments` ("key ctrl+F3", "mousemove 10 20", ...).
  void Input(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.setProcessEnvironment(environment_);
    xdotool.start(xdotool_, arguments);
    ASSERT_TRUE(xdotool.waitForFinished(60000));
    ASSERT_EQ(xdotool.exitCode(), 0) << arguments.join(' ').toStdString();
  }

 private:
  bool StartServer(const QString& xvfb, const QString& size) {
    // The server tells its display number on the descriptor named by -displayfd.
    server_.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", size + "x24"});
    if (!server_.waitForStarted(30000)) return false;
    while (!server_.canReadLine())
      if (!server_.waitForReadyRead(60000)) return false;
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert("DISPLAY", ":" + QString::fromLatin1(server_.readLine()).trimmed());
    environment_.insert("QT_QPA_PLATFORM", "xcb");
    return true;
  }
  // True when a client reaches the server on its display.
  bool Answers() {
    QProcess probe;
    probe.setProcessEnvironment(environment_);
    probe.start(xdotool_, {"getdisplaygeometry"});
    return probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
  }
  void Stop() {
    if (server_.state() == QProcess::NotRunning) return;
    server_.terminate();
    if (!server_.waitForFinished(30000)) server_.kill();
    server_.waitForFinished(30000);
  }

  QProcess server_;
  QString xdotool_;
  QProcessEnvironment environment_;
};

// The next line that `process` prints, trimmed; empty when it ends first.
inline std::string NextLine(QProcess& process) {
  while (!process.canReadLine())
    if (!process.waitForReadyRead(60000)) return "";
  return QString::fromLatin1(process.readLine()).trimmed().toStdString();
}

// Ends a program under test.
inline void EndProcess(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(30000)) process.kill();
  process.waitForFinished(30000);
}

}  // namespace harrowen::test
