#include "tests/e2e/client_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#include "client/base/service_state.h"
#include "client/location/first_run_location.h"
#include "common/codepage.h"
#include "install/client_databases.h"
#include "platform/com/com.h"
#include "platform/win/message_box.h"
#include "platform/win/process_start.h"
#include "platform/win/window_directory.h"
#include "service/standin_control.h"
#include "tests/fixtures/wait_until.h"
#include "tests/support/message_answerer.h"

// LeakSanitizer's suppressions of the test programs (tests/support/lsan_suppressions.cpp).
extern "C" const char* __lsan_default_suppressions();

namespace kxw::test {
namespace {

namespace fs = std::filesystem;

std::optional<win::WindowInfo> MainWindow() {
  return win::FindWindow("TMainForm", "QZVMang Reader");
}

// The trace categories that the tree's programs write to their error output.
const std::vector<std::string> kTracePrefixes = {
    "harrowen.notices: ", "kxw.messages: ", "pagrin.app: "};

}  // namespace

void ClientTree::SetUp() {
  root_ = folder_ / "Tessaly";
  for (const char* folder : {"Reader", "System", "default"}) fs::create_directories(root_ / folder);
  fs::create_directories(DataFolder());
  const fs::path stage = StageDir();
  fs::copy_file(stage / "Harrowen", root_ / "Harrowen");
  fs::copy_file(stage / "Reader" / "Pagrin", root_ / "Reader" / "Pagrin");
  for (const char* control : {"Swarmlet.so", "Listrel.so", "KXFFirstGG.so"}) {
    fs::copy_file(stage / control, root_ / control);
    ASSERT_EQ(com::RegisterLibrary((root_ / control).string()), com::S_OK) << control;
  }
  int exitCode = -1;
  ASSERT_TRUE(win::StartProcess((stage / "System" / "installtree").string(), {root_.string()}, true,
                                &exitCode));
  ASSERT_EQ(exitCode, 0);

  setenv("QT_QPA_PLATFORM", WIDE_SCREEN_PLATFORM, 1);
  setenv("KXW_INSTALL_DIR", root_.c_str(), 1);
  // Harrowen's notices, the message boxes and the paths that the readers open, traced to the
  // programs' error output.
  setenv("QT_LOGGING_RULES",
         "harrowen.notices.debug=true;kxw.messages.debug=true;pagrin.app.debug=true", 1);
  setenv("QT_MESSAGE_PATTERN", "%{category}: %{message}", 1);
  setenv("QT_FORCE_STDERR_LOGGING", "1", 1);
  const std::string output = Trace("output").string();
  processes_.SetErrorOutput(output, kTracePrefixes);  // what else they write is passed on
  processes_.SetErrorOutput({});
  // A reader that a Harrowen of this process starts writes to this process's error output.
  ownErrorOutput_ = dup(2);
  const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  ASSERT_GE(file, 0);
  dup2(file, 2);
  close(file);
  win::test::SetMessageAnswerer([this](const win::Message& message) {
    ownMessages_.push_back(message.title + '\t' + message.text);
    if (message.buttons == win::MessageButtons::kOk) return win::MessageAnswer::kOk;
    ADD_FAILURE() << "a question: " << message.text;
    const bool yesNo = message.buttons == win::MessageButtons::kYesNo ||
                       message.buttons == win::MessageButtons::kYesNoDefaultNo;
    return yesNo ? win::MessageAnswer::kNo : win::MessageAnswer::kCancel;
  });
  // The programs started here keep what their libraries keep until they end (the portal's
  // browsers, fontconfig) as the test programs do: their leak check gets the same suppressions.
  const fs::path suppressions = folder_ / "lsan_suppressions.txt";
  WriteFile(suppressions, __lsan_default_suppressions());
  setenv("LSAN_OPTIONS", ("suppressions=" + suppressions.string()).c_str(), 1);
  ASSERT_TRUE(data_.Open((root_ / "data.mdb").string()));
  records_.emplace(data_);
}

std::string ClientTree::StartStandIn(bool samples, int port) {
  const std::string portFile = Trace("port").string();
  secret_ = service::NewControlSecret();
  WriteFile(Trace("secret"), secret_ + "\n");
  std::vector<std::string> options = {"--port",        std::to_string(port),
                                      "--data",        DataFolder().string(),
                                      "--port-file",   portFile,
                                      "--secret-file", Trace("secret").string()};
  if (samples) options.push_back("--samples");
  fs::remove(portFile);  // of a stand-in started before
  standInPid_ = processes_.Start((StageDir() / "System" / "standin").string(), options);
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(portFile); }));
  standIn_ = "http://127.0.0.1:" + std::to_string(std::stoi(ReadFile(portFile)));
  // Harrowen logs in to the stand-in and enters the portal, where its download centre sets
  // itself up; not a first run, so no location dialog waits for an answer.
  EXPECT_EQ(install::PointTreeAtService(root_.string(), standIn_), "");
  EXPECT_TRUE(
      harrowen::WriteServiceStateFile((root_ / "data.mdb").string(), {{"IDName", "tester"}}));
  // The server line that the first run would have chosen: the portal's pages come from the
  // stand-in, not from the placeholder host that the tree ships with.
  EXPECT_TRUE(harrowen::SelectServerLine(root_.string(), 0, 0).ok);
  // Channel 0 announces no issues of its own: the new-issue watcher would fetch their guides
  // and start their downloads beside the ones that a test follows.
  EXPECT_EQ(Ask("/__standin/watcher/clear"), "ok\n");
  return standIn_;
}

int ClientTree::StandInPort() const { return std::stoi(ReadFile(Trace("port"))); }

void ClientTree::StopStandIn() {
  kill(standInPid_, SIGTERM);
  EXPECT_TRUE(ExitedWith(processes_.Wait(standInPid_), 0));
}

std::string ClientTree::Ask(const std::string& target) const {
  const service::ControlReply reply = service::AskStandIn(standIn_ + target, secret_);
  EXPECT_EQ(reply.status, 200) << target;
  return reply.body;
}

ClientTree::~ClientTree() {
  win::test::SetMessageAnswerer({});
  if (ownErrorOutput_ < 0) return;
  dup2(ownErrorOutput_, 2);
  close(ownErrorOutput_);
}

std::string ClientTree::Traced(const std::string& category) const {
  const std::string prefix = category + ": ";
  std::string traced;
  for (const std::string& line : Lines(ReadFile(Trace("output"))))
    if (line.starts_with(prefix)) traced += line.substr(prefix.size()) + '\n';
  return traced;
}

std::string ClientTree::Messages() const {
  // This process's boxes are traced too when its trace reaches the output (as the programs'
  // are): each is told once.
  std::vector<std::string> traced = Lines(Traced("kxw.messages"));
  std::string messages;
  for (const std::string& message : ownMessages_) {
    std::string line;
    for (char c : message) {
      if (c == '\n')
        line += "\\n";
      else if (c != '\r')
        line.push_back(c);
    }
    if (const auto same = std::find(traced.begin(), traced.end(), line); same != traced.end())
      traced.erase(same);
    messages += line + '\n';
  }
  for (const std::string& line : traced) messages += line + '\n';
  return messages;
}

std::vector<std::string> ClientTree::Opened() const {
  std::vector<std::string> opened;
  for (const std::string& line : Lines(Traced("pagrin.app")))
    if (line.starts_with("open ")) opened.push_back(line.substr(5));
  return opened;
}

pid_t ClientTree::StartHarrowen() {
  processes_.SetErrorOutput(Trace("output"), kTracePrefixes);
  const pid_t pid = processes_.Start((root_ / "Harrowen").string(), {});
  processes_.SetErrorOutput({});
  EXPECT_TRUE(WaitUntil([] { return MainWindow().has_value(); }));
  return pid;
}

void ClientTree::HandOver(const std::string& guide, const std::string& bookId) {
  for (int attempt = 0; attempt < 10 && !Record(bookId); ++attempt) {
    const pid_t second = processes_.Start((root_ / "Harrowen").string(), {guide});
    ASSERT_TRUE(ExitedWith(processes_.Wait(second), 0));
    WaitUntil([&] { return Record(bookId).has_value(); }, std::chrono::seconds(10));
  }
  ASSERT_TRUE(Record(bookId)) << guide;
}

void ClientTree::CloseHarrowen(pid_t pid) {
  const auto window = MainWindow();
  ASSERT_TRUE(window);
  win::WindowMessage close;
  close.message = win::kMsgClose;
  ASSERT_TRUE(win::PostWindowMessage(*window, close));
  EXPECT_TRUE(ExitedWith(processes_.Wait(pid), 0));
  EXPECT_TRUE(WaitUntil([] { return ReaderWindowCount() == 0; }, std::chrono::seconds(120)));
}

std::optional<harrowen::DownloadRecord> ClientTree::Record(const std::string& bookId) {
  return records_->FindByBookId(bookId);
}

std::string ClientTree::WriteGuide(const std::string& name, const std::string& url,
                                   const std::string& bookName, const std::string& bookId,
                                   const fs::path& folder) const {
  const fs::path guide = (folder.empty() ? folder_ / "incoming" : folder) / name;
  fs::create_directories(guide.parent_path());
  WriteFile(guide, kxw::ToGbk("KXWDownFileType##**" + url + "##**##**" + bookName + "##**" +
                              bookId + "##**北京##**报纸##**http://i/\r\n"));
  return guide.string();
}

std::size_t ReaderWindowCount() {
  std::size_t count = 0;
  for (const win::WindowInfo& window : win::ListWindows())
    count += win::TitleContains(window.title, "Tessaly 阅读器");
  return count;
}

}  // namespace kxw::test
