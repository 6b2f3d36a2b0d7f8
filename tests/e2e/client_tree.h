// What the tests of whole downloads share: an install tree made as the install step makes it
// (programs from the build's stage, controls registered, installtree run), the service's
// stand-in serving a data folder, Harrowen processes started on the tree, guide files handed
// over by a second start, and the tree's download records. The programs' error output (and
// this process's, for the readers that a Harrowen of this process starts) goes to one file,
// with the trace categories of Harrowen's notices, of the message boxes and of the paths the
// reader opens turned on; message boxes of other processes are answered with 确定, and this
// process's messages are recorded and answered (确定, or 否/取消 to a question, which fails the
// test).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/downloads/download_records.h"
#include "platform/db/database.h"
#include "platform/win/tests/child_processes.h"
#include "platform/win/tests/message_box_answers.h"
#include "tests/support/test_folder.h"

namespace kxw::test {

class ClientTree {
 public:
  ClientTree() = default;
  ~ClientTree();
  ClientTree(const ClientTree&) = delete;
  ClientTree& operator=(const ClientTree&) = delete;

  // Makes the tree, with a screen large enough for the reader's spread images to be kept
  // in its render cache. Fails the test (fatally) when the tree cannot be made.
  void SetUp();

  const std::filesystem::path& Root() const { return root_; }
  std::filesystem::path DataFolder() const { return folder_ / "data"; }
  std::string DownloadDir() const { return (root_ / "MyData").string(); }
  std::filesystem::path Trace(const char* name) const { return folder_ / name; }
  // The messages of a trace category in the error output, without the category's name: a line
  // each.
  std::string Traced(const std::string& category) const;
  // The messages shown, of this process and of the programs: a line "title<TAB>text" each.
  std::string Messages() const;
  // The paths that the readers opened, in order.
  std::vector<std::string> Opened() const;

  // The stand-in on `port` (0: a free port), serving DataFolder() (with `samples`, the
  // demonstration run's samples first, as scripts/run_client.sh starts it), and the tree
  // pointed at it so that Harrowen's login is accepted; answers its address.
  std::string StartStandIn(bool samples = false, int port = 0);
  int StandInPort() const;
  // Ends the stand-in as its starter does (SIGTERM); its data folder stays.
  void StopStandIn();
  // The stand-in's control request `target` ("/__standin/...") with its secret; the body.
  std::string Ask(const std::string& target) const;

  pid_t StartHarrowen();
  // Hands `guide` over by second starts until its issue has a record (guides are ignored
  // until the download centre has set itself up).
  void HandOver(const std::string& guide, const std::string& bookId);
  // Closes Harrowen as the user does; it ends the readers it started.
  void CloseHarrowen(pid_t pid);

  std::optional<harrowen::DownloadRecord> Record(const std::string& bookId);
  // A guide file of the file-download kind in `folder`, by default the folder of incoming
  // guides.
  std::string WriteGuide(const std::string& name, const std::string& url,
                         const std::string& bookName, const std::string& bookId,
                         const std::filesystem::path& folder = {}) const;

  ChildProcesses& Processes() { return processes_; }
  win::test::MessageBoxAnswers& MessageBoxes() { return messageBoxes_; }

 private:
  TempFolder folder_;
  std::filesystem::path root_;
  std::string standIn_;
  pid_t standInPid_ = -1;
  std::string secret_;  // of the stand-in's control requests
  db::Connection data_;
  std::optional<harrowen::DownloadRecords> records_;
  std::vector<std::string> ownMessages_;  // this process's
  int ownErrorOutput_ = -1;               // this process's error output while the tree lives
  win::test::MessageBoxAnswers messageBoxes_;
  ChildProcesses processes_;
};

// The reader windows open now.
std::size_t ReaderWindowCount();

}  // namespace kxw::test
