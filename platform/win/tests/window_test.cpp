// The window directory and messages: in-process windows with senders on another thread, and
// stub programs in processes of their own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "platform/win/tests/child_processes.h"
#include "platform/win/tests/foreign_user.h"
#include "platform/win/window.h"
#include "platform/win/window_ops.h"
#include "platform/win/window_protocol.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;

// Made once and never deleted, so every case shares one QCoreApplication. argc and argv are static
// because Qt keeps referring to them for the application's whole life.
QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "win_window_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = new QCoreApplication(argc, argv);
  return *app;
}

// Handles pending events for at most 10 ms per call; this is how windows owned by this thread read
// their messages.
void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }

// Pumps events until `done` holds; false when it did not within a generous limit.
bool PumpUntil(const std::function<bool()>& done) { return kxw::test::WaitUntil(done, Pump); }

// Runs `work` on another thread while this one serves the windows.
void WhileServing(const std::function<void()>& work) { kxw::test::RunOnAnotherThread(work, Pump); }

// Stub programs that each register one window; killed at the end of the test.
class Stubs {
 public:
  // Returns only after the stub's window can be found, or records a failure otherwise, so a case
  // never talks to a window that is not registered yet.
  pid_t Start(const std::string& className, const std::string& title, const fs::path& log) {
    const pid_t pid = processes_.Start(WINDOW_STUB_PROGRAM, {className, title, log.string()});
    EXPECT_TRUE(PumpUntil([&] { return win::FindWindow(className, title).has_value(); }));
    return pid;
  }
  // Pumps while waiting, so windows of this process keep being served while a stub exits.
  int Wait(pid_t pid) { return processes_.Wait(pid, Pump); }
  static bool Running(pid_t pid) { return kxw::test::ChildProcesses::Running(pid); }

 private:
  kxw::test::ChildProcesses processes_;
};

class WindowTest : public ::testing::Test {
 protected:
  // Creates the shared application before any window is built.
  void SetUp() override { App(); }
  kxw::test::TempFolder folder_;
};

TEST_F(WindowTest, RegisteredWindowIsFoundByClassAndTitleUntilDestroyed) {
  std::string id;
  {
    // The title mixes ASCII and Chinese to check that lookups fold only Latin letters and keep
    // other characters exact.
    win::Window window("PagrinMainFrame", "Tessaly 阅读器");
    ASSERT_TRUE(window.IsRegistered());
    id = window.Info().id;
    // Both class and title match with Latin letters in any case.
    const auto found = win::FindWindow("pagrinmainframe", "tessaly 阅读器");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, id);
    EXPECT_EQ(found->title, "Tessaly 阅读器");
    // An empty class matches any class.
    EXPECT_TRUE(win::FindWindow("", "Tessaly 阅读器"));
    EXPECT_FALSE(win::FindWindow("Other", "Tessaly 阅读器"));
    // A title that only contains the searched text does not match, unlike with TitleContains.
    EXPECT_FALSE(win::FindWindow("PagrinMainFrame", "Tessaly"));
  }
  // An empty title matches any title, so this shows that no window of this class is left once the
  // window is destroyed.
  EXPECT_FALSE(win::FindWindow("PagrinMainFrame", ""));
  // Destruction removes both the window's record and its socket from the shared windows folder.
  EXPECT_FALSE(fs::exists(win::WindowsFolder() + "/" + id + ".win"));
  EXPECT_FALSE(fs::exists(win::WindowsFolder() + "/" + id + ".sock"));
}

TEST_F(WindowTest, TitleChangesAreSeenByOthers) {
  win::Window window("Frame", "Tessaly 阅读器");
  // The new title, line break included, replaces the old one for every later lookup.
  window.SetTitle("晨报 2011-02-13.KXW - Tessaly 阅读器\nsecond line");
  EXPECT_FALSE(win::FindWindow("Frame", "Tessaly 阅读器"));
  const auto found = win::FindWindow("Frame", "");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->title, "晨报 2011-02-13.KXW - Tessaly 阅读器\nsecond line");
}

TEST(TitleContainsTest, LatinLettersInAnyCaseOtherCharactersExactly) {
  struct Case {
    const char* title;
    const char* text;
    bool contains;
  } cases[] = {
      {"Index.KXW - Tessaly 阅读器", "Tessaly 阅读器", true},
      {"Tessaly 阅读器", "TESSALY 阅读器", true},
      {"tessaly 阅读器", "Tessaly 阅读器", true},
      {"Tessaly 阅读", "Tessaly 阅读器", false},
      {"Tessaly网络引导器", "Tessaly 阅读器", false},
      {"ÄÖ Tessaly", "äö", false},  // only Latin letters of ASCII fold
      {"anything", "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(win::TitleContains(c.title, c.text), c.contains) << c.title << " / " << c.text;
}

TEST_F(WindowTest, SentCopyDataArrivesIntactAndIsAnsweredBeforeTheSenderGoesOn) {
  win::Window window("Frame", "Reader");
  std::string received;
  // Runs on this thread while WhileServing pumps, while the sender waits on the other thread.
  window.SetMessageHandler([&](const win::WindowMessage& message) -> std::int64_t {
    EXPECT_EQ(message.message, win::kMsgCopyData);
    EXPECT_EQ(message.wParam, 0u);
    received = message.data;
    return 7;
  });
  const std::string path = "/data/my papers/晨报 2011-02-13A01.KXW";
  std::optional<std::int64_t> answer;
  std::string seenWhenAnswered;
  WhileServing([&] {
    answer = win::SendWindowMessage(window.Info(), win::CopyDataMessage(path));
    seenWhenAnswered = received;  // the handler ran before the send returned
  });
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, 7);
  // CopyDataMessage delivers the text with a terminating NUL, so the received data is one byte
  // longer than the path.
  EXPECT_EQ(seenWhenAnswered, path + std::string(1, '\0'));
}

// A send that gets no answer in time tells whether the window read the message: one that is
// busy handling it is not one that hangs.
TEST_F(WindowTest, ASendWithoutAnswerTellsWhetherTheWindowTookTheMessage) {
  // Short enough that the handler below is still busy when the send gives up.
  constexpr int kTimeoutMs = 300;
  auto window = std::make_unique<win::Window>("Frame", "Reader");
  std::atomic<bool> senderDone{false};
  int handled = 0;
  // Blocks until the sender has given up, so the send always times out, whether or not the message
  // was read.
  window->SetMessageHandler([&](const win::WindowMessage&) -> std::int64_t {
    ++handled;
    while (!senderDone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 1;
  });
  // Copied before the window is reset, so the last send can still aim at the removed window.
  const win::WindowInfo info = window->Info();
  auto send = [&] {
    win::Delivery delivery = win::Delivery::kNone;
    const auto answer =
        win::SendWindowMessage(info, win::CopyDataMessage("x"), kTimeoutMs, &delivery);
    senderDone = true;
    EXPECT_FALSE(answer);
    return delivery;
  };

  // Busy handling it past the sender's time: taken.
  win::Delivery delivery = win::Delivery::kNone;
  // This thread pumps, so the handler reads the message and is still inside it when the send times
  // out.
  WhileServing([&] { delivery = send(); });
  EXPECT_EQ(delivery, win::Delivery::kTaken);
  EXPECT_EQ(handled, 1);

  // Not served meanwhile (as a hung program): waiting unread.
  senderDone = false;
  // Joining blocks this thread without pumping, so the message stays unread until the send times
  // out.
  std::thread([&] { delivery = send(); }).join();
  EXPECT_EQ(delivery, win::Delivery::kWaiting);
  // The queued message is handled on the next pumps; senderDone is already true by then, so the
  // handler returns at once.
  EXPECT_TRUE(PumpUntil([&] { return handled == 2; }));  // read once served again

  // Gone: never got it.
  window.reset();
  senderDone = false;
  // Sent from this thread with no window left, so nothing takes the message.
  EXPECT_EQ(send(), win::Delivery::kNone);
}

TEST_F(WindowTest, PostedCloseIsHandledLater) {
  win::Window window("Frame", "Reader");
  int closes = 0;
  window.SetMessageHandler([&](const win::WindowMessage& message) -> std::int64_t {
    if (message.message == win::kMsgClose) ++closes;
    return 0;
  });
  win::WindowMessage close;
  close.message = win::kMsgClose;
  ASSERT_TRUE(win::PostWindowMessage(window.Info(), close));  // this thread serves nothing yet
  EXPECT_EQ(closes, 0);
  // The handler runs only once this thread pumps.
  EXPECT_TRUE(PumpUntil([&] { return closes == 1; }));
}

TEST_F(WindowTest, SendingToAWindowOfTheSameThreadHandlesItAtOnce) {
  win::Window window("Frame", "Reader");
  window.SetMessageHandler([](const win::WindowMessage& m) -> std::int64_t { return 5; });
  // A send to a window of the calling thread runs the handler directly, instead of waiting for
  // pumping that would never come.
  EXPECT_EQ(win::SendWindowMessage(window.Info(), win::CopyDataMessage("x")), 5);
  // ProbeWindow likewise gets an answer without any pumping.
  EXPECT_EQ(win::ProbeWindow(window.Info(), 2000), win::ProbeResult::kAnswered);
}

TEST_F(WindowTest, WindowOfAnEndedProcessIsNoLongerFound) {
  Stubs stubs;
  const pid_t stub = stubs.Start("Stub", "Crashing", folder_ / "log");
  const auto window = win::FindWindow("Stub", "Crashing");
  ASSERT_TRUE(window);
  // SIGKILL gives the stub no chance to remove its own record or socket, yet neither may be found
  // afterwards.
  kill(stub, SIGKILL);
  stubs.Wait(stub);
  EXPECT_FALSE(win::FindWindow("Stub", "Crashing"));
  EXPECT_FALSE(fs::exists(win::WindowSocketPath(*window)));
  // A send to the dead window must fail within its 1000 ms limit.
  EXPECT_FALSE(win::SendWindowMessage(*window, win::CopyDataMessage("x"), 1000));
}

TEST_F(WindowTest, MessagesReachAWindowOfAnotherProcess) {
  Stubs stubs;
  const fs::path log = folder_ / "log";
  const pid_t stub = stubs.Start("Stub", "Receiver", log);
  const auto window = win::FindWindow("Stub", "Receiver");
  ASSERT_TRUE(window);
  // The stub answers every copydata message with 1.
  EXPECT_EQ(win::SendWindowMessage(*window, win::CopyDataMessage("a b/阅读.KXW")), 1);
  win::WindowMessage close;
  close.message = win::kMsgClose;
  EXPECT_TRUE(win::PostWindowMessage(*window, close));
  // The close makes the stub leave its loop and exit with 0, and the log shows both messages in
  // the order they were sent.
  const int status = stubs.Wait(stub);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(log), "copydata a b/阅读.KXW\nclose\n");
}

TEST_F(WindowTest, FindWindowsByTitleWithCloseClosesEveryMatchAndNothingElse) {
  Stubs stubs;
  const pid_t first = stubs.Start("Stub", "Index.KXW - Tessaly 阅读器", folder_ / "first");
  const pid_t second = stubs.Start("Other", "TESSALY 阅读器", folder_ / "second");
  const pid_t other = stubs.Start("Stub", "Tessaly网络引导器", folder_ / "other");
  // Matching uses TitleContains and ignores the class. The first two titles match, and the third
  // lacks " 阅读器". The call is true because some window matched, and each match gets a posted
  // close.
  EXPECT_TRUE(win::FindWindowsByTitle("tessaly 阅读器", true));
  EXPECT_TRUE(WIFEXITED(stubs.Wait(first)));
  EXPECT_TRUE(WIFEXITED(stubs.Wait(second)));
  // The stub writes "close" to its log, so the first log begins with it.
  EXPECT_EQ(ReadFile(folder_ / "first").substr(0, 6), "close\n");
  EXPECT_TRUE(Stubs::Running(other));
  // A stub creates its log only on its first message, so no log means the third window got
  // nothing.
  EXPECT_FALSE(fs::exists(folder_ / "other"));
  // Both matching stubs have exited, so a second search finds none.
  EXPECT_FALSE(win::FindWindowsByTitle("Tessaly 阅读器", false));
}

TEST_F(WindowTest, FindWindowsByTitleWithoutCloseLooksOnceAndGivesTheLastMatch) {
  Stubs stubs;
  const pid_t first = stubs.Start("First", "Tessaly 阅读器", folder_ / "first");
  const pid_t second = stubs.Start("Second", "晨报 - Tessaly 阅读器", folder_ / "second");
  std::optional<win::WindowInfo> found;
  // Without close every window stays open, and found holds the last match of the walk.
  EXPECT_TRUE(win::FindWindowsByTitle("Tessaly 阅读器", false, &found));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->className, "Second");  // registered last, so last in the walk
  EXPECT_TRUE(Stubs::Running(first));
  EXPECT_TRUE(Stubs::Running(second));
  EXPECT_FALSE(fs::exists(folder_ / "first"));
  EXPECT_FALSE(win::FindWindowsByTitle("Tessaly 阅读器 2", false, &found));
  EXPECT_EQ(found->className, "Second");  // untouched without a match
}

TEST_F(WindowTest, KillWindowIfHungLeavesAnAnsweringWindowAlone) {
  Stubs stubs;
  const pid_t stub = stubs.Start("TForm1", "TessalyIE浏览器", folder_ / "log");
  // A window found by class and title answers the probe, so it is reported as found and left
  // running.
  EXPECT_TRUE(win::KillWindowIfHung("TForm1", "TessalyIE浏览器", std::nullopt));
  EXPECT_TRUE(Stubs::Running(stub));
  std::optional<win::WindowInfo> found;
  ASSERT_TRUE(win::FindWindowsByTitle("TessalyIE", false, &found));
  // When found is given, empty class and title are enough to target that window.
  EXPECT_TRUE(win::KillWindowIfHung("", "", found));
  EXPECT_TRUE(Stubs::Running(stub));
}

TEST_F(WindowTest, KillWindowIfHungEndsAStoppedProgram) {
  Stubs stubs;
  const pid_t stub = stubs.Start("Stub", "Tessaly 阅读器", folder_ / "log");
  std::optional<win::WindowInfo> found;
  ASSERT_TRUE(win::FindWindowsByTitle("Tessaly 阅读器", false, &found));
  // A stopped process cannot read messages, so its window looks hung.
  kill(stub, SIGSTOP);
  EXPECT_TRUE(win::KillWindowIfHung("", "", found));
  const int status = stubs.Wait(stub);
  // The hung stub is ended with SIGKILL.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_FALSE(win::FindWindow("Stub", "Tessaly 阅读器"));
}

TEST_F(WindowTest, KillWindowIfHungWithoutAWindowFindsNothing) {
  // False when no window was given and none was found.
  EXPECT_FALSE(win::KillWindowIfHung("", "", std::nullopt));
  EXPECT_FALSE(win::KillWindowIfHung("TForm1", "TessalyIE浏览器", std::nullopt));
}

TEST_F(WindowTest, ProcessOfAnotherUserIsRefused) {
  if (!kxw::test::CanActAsOtherUser()) GTEST_SKIP() << "needs root to act as another user";
  win::Window window("Frame", "Tessaly 阅读器");
  int handled = 0;
  window.SetMessageHandler([&](const win::WindowMessage&) -> std::int64_t { return ++handled; });
  const std::string request =
      win::detail::EncodeRequest(win::CopyDataMessage("/tmp/evil.KXW"), true);
  const auto result =
      kxw::test::SendAsOtherUser(win::WindowSocketPath(window.Info()), request, Pump);
  // The socket refuses a peer of another user before any message reaches the handler.
  EXPECT_EQ(result, kxw::test::ForeignSendResult::kRefused);
  // Gives any request that was accepted by mistake a chance to be handled before the count is
  // checked.
  for (int i = 0; i < 20; ++i) Pump();
  EXPECT_EQ(handled, 0);
  // The same bytes from this user are taken.
  WhileServing([&] { win::SendWindowMessage(window.Info(), win::CopyDataMessage("/tmp/a.KXW")); });
  EXPECT_EQ(handled, 1);
}

TEST_F(WindowTest, MalformedRequestsAreDroppedUnanswered) {
  win::Window window("Frame", "Reader");
  int handled = 0;
  window.SetMessageHandler([&](const win::WindowMessage&) -> std::int64_t { return ++handled; });
  const std::string good = win::detail::EncodeRequest(win::CopyDataMessage("x"), true);
  std::string tooLong = good;
  const std::uint32_t huge = win::detail::kMaxData + 1;
  // Writes kMaxData + 1 into the four bytes at offset 28, in this machine's byte order, so the
  // request asks for more data than the window takes.
  tooLong.replace(28, 4, reinterpret_cast<const char*>(&huge), 4);
  std::string wrongMagic = good;
  // Changing the first byte breaks the request's opening marker.
  wrongMagic[0] = 'Z';
  const std::string socket = win::WindowSocketPath(window.Info());
  // A request cut to 20 bytes is the third bad case; each one must be dropped without an answer
  // and without calling the handler.
  for (const std::string& request : {tooLong, wrongMagic, good.substr(0, 20)}) {
    kxw::test::ForeignSendResult result;
    WhileServing([&] { result = kxw::test::SendRaw(socket, request, true); });
    EXPECT_EQ(result, kxw::test::ForeignSendResult::kRefused);
  }
  EXPECT_EQ(handled, 0);
  kxw::test::ForeignSendResult result;
  // The unaltered request is answered, which shows the window still serves after dropping the bad
  // ones.
  WhileServing([&] { result = kxw::test::SendRaw(socket, good); });
  EXPECT_EQ(result, kxw::test::ForeignSendResult::kAnswered);
  EXPECT_EQ(handled, 1);
}

}  // namespace
