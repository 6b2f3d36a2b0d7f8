// What the download tests share: an install folder with data.mdb and the folders of TB.INI,
// the download records on it, notices kept in a list, the download core with a real
// Swarmlet control created by class id, and a loopback HTTP server.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/downloads/download_core.h"
#include "client/downloads/download_records.h"
#include "platform/db/database.h"
#include "service/http_server.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"
#include "tests/support/test_messages.h"

namespace harrowen::test {

struct Notice {
  std::string title, text, target;
  bool operator==(const Notice&) const = default;
};

class NoticeList : public DownloadNotices {
 public:
  void ShowNoticeLater(const std::string& title, const std::string& text,
                       const std::string& target) override {
    notices.push_back({title, text, target});
  }
  std::vector<Notice> notices;
  // The notices of finished tasks only.
  std::vector<Notice> Done() const {
    std::vector<Notice> done;
    for (const Notice& notice : notices)
      if (notice.title == kNoticeDoneTitle) done.push_back(notice);
    return done;
  }
};

using kxw::test::RunUntil;

class DownloadsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Install() const { return folder_.path().string(); }
  std::string DownloadDir() const { return Install() + "/MyData"; }
  // The core set up as the login does, the grid set up and the resumption run; then the
  // report counter set (a negative value keeps what the resumption left).
  void StartCentre(int counterAfterSetUp = 1000);

  kxw::test::TempFolder folder_;
  // The main window's set-up as the login leaves it: the install folder, its download folder
  // and settings file.
  ClientSetup setup_;
  db::Connection data_;
  std::unique_ptr<DownloadRecords> records_;
  NoticeList notices_;
  kxw::test::TestMessages shown_;  // the core's messages
  std::unique_ptr<DownloadCore> core_;
  // What the core's hooks were given, and the resumption that a test runs (none by default).
  std::vector<std::string> readerStarts_;
  std::vector<std::pair<std::string, std::string>> failedTasks_;  // document, title
  std::function<int()> resumption_ = [] { return 0; };
  kxw::service::HttpServer server_;
};

}  // namespace harrowen::test
