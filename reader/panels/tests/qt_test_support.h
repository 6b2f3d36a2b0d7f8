// Test help for the reader's widgets under the offscreen platform.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QUrl>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/win/message_box.h"
#include "reader/panels/desktop_open.h"
#include "reader/panels/sys_command.h"
#include "tests/support/message_answerer.h"

namespace pagrin::test {

// Runs what was posted, what that posted in turn, and the deferred deletions.
inline void Flush() {
  for (int round = 0; round < 4; ++round) {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// A window that writes down the private commands posted to it.
class SysCommandRecorder : public QWidget {
 public:
  std::vector<int> codes;
  std::vector<int> parameters;

 protected:
  bool event(QEvent* event) override {
    if (const int code = SysCommandCode(event)) {
      codes.push_back(code);
      parameters.push_back(static_cast<SysCommandEvent*>(event)->parameter());
      return true;
    }
    return QWidget::event(event);
  }
};

// A test in which the desktop opens nothing and no message is shown: both are written down.
class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDesktopOpenerForTests([this](const QUrl& url) {
      opened_.push_back(url.toString().toStdString());
      return true;
    });
    win::test::SetMessageAnswerer([this](const win::Message& message) {
      messages_.push_back(message.text);
      messageTitles_.push_back(message.title);
      return win::MessageAnswer::kOk;
    });
  }
  void TearDown() override {
    SetDesktopOpenerForTests({});
    win::test::SetMessageAnswerer({});
  }
  // The URL text the desktop gets for a local file.
  static std::string FileUrl(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString();
  }

  std::vector<std::string> opened_;
  std::vector<std::string> messages_;
  std::vector<std::string> messageTitles_;
};

}  // namespace pagrin::test
