// The pop-up poll at the address that the install writes, against the stand-in's routes: the usage
// log goes out once per record while the reader keeps writing, failed posts keep it (up to the size
// limit), and only checked replies act.
#include "client/portal/popup_poll.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "common/codepage.h"
#include "common/shared_log.h"
#include "common/text_ops.h"
#include "install/portal_addresses.h"
#include "reader/document/usage_log.h"
#include "service/channel_routes.h"
#include "tests/support/peak_memory.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using kxw::test::TempFolder;
using kxw::test::WriteFile;

class PopupPollTest : public ::testing::Test {
 protected:
  PopupPollTest() : portal_(kxw::service::RegisterChannelRoutes(server_)) {}

  std::unique_ptr<harrowen::PopupPoll> MakePoll(int periodMs) {
    harrowen::PopupPoll::Setup setup{log_, server_.Url(install::kPopupPollPage),
                                     (folder_ / "KXWPopu.dat").string(), 10, periodMs};
    harrowen::PopupPoll::Actions actions;
    actions.storeState = [this](const auto& values) {
      for (const auto& [column, value] : values) stored_[column] = value;
    };
    actions.showNotice = [this](const harrowen::PopupNotice& notice) {
      notices_.push_back(notice);
    };
    actions.linePar = [] { return std::string("add1=11&add2=22&usid=U1&r1=&r2=&r3="); };
    return std::make_unique<harrowen::PopupPoll>(setup, actions);
  }

  // One poll, to its end.
  static void PollOnce(harrowen::PopupPoll& poll) {
    poll.Timer3Timer();
    EXPECT_TRUE(kxw::test::RunUntil([&poll] { return !poll.Busy(); }));
  }

  // The records of every body the service received, in order, without the form's line ends.
  // (Not SplitText: it keeps at most kMaxSplitParts parts, fewer than a busy reader writes.)
  std::vector<std::string> PostedRecords() const {
    std::string all;
    for (const std::string& body : portal_->PollBodies()) all += body;
    std::string text = kxw::FromGbk(all);
    std::erase(text, '\r');
    std::erase(text, '\n');
    std::vector<std::string> records;
    std::istringstream in(text);
    for (std::string record; std::getline(in, record, ';');)
      if (!record.empty()) records.push_back(record);
    return records;
  }

  size_t PollRequests() const {
    size_t count = 0;
    for (const auto& request : server_.Requests())
      count += request.Path() == install::kPopupPollPage;
    return count;
  }

  kxw::test::HttpServer server_;
  std::shared_ptr<kxw::service::PortalState> portal_;
  TempFolder folder_;
  std::string log_ = (folder_ / "Clk.dat").string();
  std::map<std::string, std::string> stored_;
  std::vector<harrowen::PopupNotice> notices_;
};

TEST_F(PopupPollTest, AddressCarriesTheBlockFromAdd1On) {
  EXPECT_EQ(harrowen::PopupPoll::PollAddress("http://h/p.asp", "&usid=&add1=1&r1=2"),
            "http://h/p.asp?add1=1&r1=2");
  EXPECT_EQ(harrowen::PopupPoll::PollAddress("http://h/p.asp", "&usid=U"),
            "http://h/p.asp?&usid=U");
}

TEST_F(PopupPollTest, NoLogSendsNothing) {
  auto poll = MakePoll(600000);
  PollOnce(*poll);
  EXPECT_EQ(PollRequests(), 0u);
  EXPECT_EQ(poll->Timer3.interval(), 600000);
  EXPECT_FALSE(fs::exists(folder_ / "KXWPopu.dat"));
}

// The stand-in answers a poll as the service does when it has nothing to tell: the client takes
// the answer as such, changes nothing and traces no failure.
TEST_F(PopupPollTest, TheServicesAnswerWithNothingToTellIsNoFailure) {
  EXPECT_EQ(std::string(kxw::service::kPollReplyMarker), harrowen::kPopupReplyMarker);
  kxw::test::TraceRecorder trace("harrowen.portal");
  auto poll = MakePoll(600000);
  WriteFile(log_, "PROT#a#b#1#2#3#4#5;");
  PollOnce(*poll);
  EXPECT_EQ(PostedRecords().size(), 1u);
  EXPECT_TRUE(stored_.empty());
  EXPECT_TRUE(notices_.empty());
  EXPECT_TRUE(trace.Starting("the pop-up poll's reply was not understood").empty());
}

TEST_F(PopupPollTest, FailedPostKeepsTheLogUpToTheSizeLimit) {
  server_.SetBehaviour(install::kPopupPollPage, kxw::service::Behaviour::kErrorPage);
  kxw::test::TraceRecorder trace("harrowen.portal");
  for (const size_t size : {40961u, 40962u}) {
    auto poll = MakePoll(600000);
    WriteFile(log_, std::string(size, 'x'));
    PollOnce(*poll);
    EXPECT_FALSE(fs::exists(log_));  // moved to the sending file
    EXPECT_EQ(fs::exists(poll->SendingFile()), size == 40961u) << size;
    fs::remove(poll->SendingFile());
  }
  EXPECT_TRUE(portal_->PollBodies().empty());
  EXPECT_TRUE(trace.Has({"the poll's post to", install::kPopupPollPage, "HTTP status 500"}));
}

TEST_F(PopupPollTest, RepliesActOnlyWhenTheirValuesPassTheChecks) {
  const std::string m = harrowen::kPopupReplyMarker;
  const struct {
    std::string reply;
    std::map<std::string, std::string> stored;
    int notices;
    bool nothingToSay = false;  // a normal answer that does nothing
  } cases[] = {
      {"", {}, 0, true},
      {m + "\r\n", {}, 0, true},
      {m + "##$$", {}, 0, true},
      {m + "##$$RetuFirstBut##$$3##$$5000", {{"FirstBut", "3"}, {"FirstButTimer", "5000"}}, 0},
      {m + "##$$RetuFirstBut##$$3", {{"FirstBut", "3"}, {"FirstButTimer", ""}}, 0},
      {"WRONGMARKER13##$$RetuFirstBut##$$3##$$5000", {}, 0},
      {m + "##$$RetuFirstBut##$$-1##$$5000", {}, 0},
      {m + "##$$RetuFirstBut##$$3##$$99999999999", {}, 0},
      {m + "##$$RetuIPAdd##$$a1##$$a2\r\nx##$$a3", {}, 0},
      {m + "##$$RetuIPAdd##$$a1##$$a2##$$a3##$$a4##$$a5##$$a6##$$120##$$ID9##$$1##$$60000",
       {{"Add1", "a1"},
        {"Add2", "a2"},
        {"Add3", "a3"},
        {"Add4", "a4"},
        {"Add5", "a5"},
        {"Add6", "a6"},
        {"MovePos", "120"},
        {"IDName", "ID9"},
        {"FirstBut", "1"},
        {"FirstButTimer", "60000"}},
       0},
      {m + "##$$新刊##$$今日新刊##$$http://127.0.0.1/new.htm", {}, 1},
      {m + "##$$新刊##$$今日新刊##$$", {}, 1},
      {m + "##$$新刊##$$今日新刊##$$file:///etc/passwd", {}, 0},
      {m + "##$$新刊##$$今日新刊##$$javascript:alert(1)", {}, 0},
  };
  // Each reply that does nothing is traced as not understood, unless it says nothing.
  kxw::test::TraceRecorder trace("harrowen.portal");
  qsizetype refused = 0;
  for (const auto& c : cases) {
    stored_.clear();
    notices_.clear();
    portal_->SetPollReply(kxw::ToGbk(c.reply));
    auto poll = MakePoll(600000);
    WriteFile(log_, "PROT#a#b#1#2#3#4#5;");
    PollOnce(*poll);
    EXPECT_EQ(stored_, c.stored) << c.reply;
    EXPECT_EQ(int(notices_.size()), c.notices) << c.reply;
    refused += c.stored.empty() && c.notices == 0 && !c.nothingToSay;
    EXPECT_EQ(trace.Starting("the pop-up poll's reply was not understood").size(), refused)
        << c.reply;
    EXPECT_FALSE(fs::exists(poll->SendingFile()));
    EXPECT_FALSE(fs::exists(folder_ / "KXWPopu.dat"));
  }
}

TEST_F(PopupPollTest, NoticeCarriesTitleTextAndAddress) {
  portal_->SetPollReply(kxw::ToGbk(std::string(harrowen::kPopupReplyMarker) +
                                   "##$$新刊##$$今日新刊到了##$$http://127.0.0.1/n.htm\r\n"));
  auto poll = MakePoll(600000);
  PollOnce(*poll);  // no log: nothing is posted, nothing applies
  EXPECT_TRUE(notices_.empty());
  WriteFile(log_, "x;");
  PollOnce(*poll);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].title, "新刊");
  EXPECT_EQ(notices_[0].text, "今日新刊到了");
  EXPECT_EQ(notices_[0].url, "http://127.0.0.1/n.htm");
}

TEST_F(PopupPollTest, AStepThatThrowsLeavesTheRestOfThePollAndItsTimer) {
  harrowen::PopupPoll::Setup setup{log_, server_.Url(install::kPopupPollPage),
                                   (folder_ / "KXWPopu.dat").string(), 10, 600000};
  harrowen::PopupPoll::Actions actions;
  actions.storeState = [](const auto&) {};
  actions.showNotice = [](const harrowen::PopupNotice&) {};
  actions.linePar = []() -> std::string { throw std::runtime_error("no block"); };
  harrowen::PopupPoll poll(setup, actions);
  kxw::test::TraceRecorder trace("harrowen.portal");
  poll.Start();
  WriteFile(log_, "x;");
  PollOnce(poll);
  EXPECT_EQ(portal_->PollBodies().size(), 1u);
  EXPECT_TRUE(trace.Has({"pop-up poll failed", "no block"}));
  EXPECT_TRUE(poll.Timer3.isActive());
}

// A service that never answers, or answers with 1 GiB, leaves the event loop free; the huge
// reply is cut at its limit and the post counts as failed (the log stays for the next poll).
TEST_F(PopupPollTest, ASilentOrFloodingServiceLeavesTheEventLoopFree) {
  using kxw::service::Behaviour;
  server_.SetSlowDelay(std::chrono::minutes(5));
  for (const Behaviour behaviour : {Behaviour::kSlow, Behaviour::kHuge}) {
    SCOPED_TRACE(int(behaviour));
    server_.SetBehaviour(install::kPopupPollPage, behaviour);
    auto poll = MakePoll(600000);
    WriteFile(log_, "x;");
    const size_t before = PollRequests();
    kxw::test::ResetPeakMemory();
    const double memoryBefore = kxw::test::PeakMemoryMiB();
    const kxw::test::StallRun run = kxw::test::RunMeasuringStalls(
        [&] { poll->Timer3Timer(); },
        [&] { return behaviour == Behaviour::kSlow ? PollRequests() > before : !poll->Busy(); });
    EXPECT_TRUE(run.done);
    // Generous: it only tells an event loop that keeps turning from one held by the request.
    EXPECT_LT(run.longestStallMs, 1000);
    EXPECT_EQ(poll->Busy(), behaviour == Behaviour::kSlow);
    EXPECT_LT(kxw::test::PeakMemoryMiB() - memoryBefore, 256);
    poll.reset();  // ends a post still running
    EXPECT_TRUE(fs::exists(folder_ / "Clk.dat.send"));
    EXPECT_TRUE(notices_.empty());
    fs::remove(folder_ / "Clk.dat.send");
  }
}

// A poll that comes while the reader is in the middle of an append (the log open, its record
// not yet written) leaves that record for the next poll instead of taking the file from under
// it.
TEST_F(PopupPollTest, ARecordBeingAppendedDuringThePollGoesOutWithTheNext) {
  auto poll = MakePoll(600000);
  WriteFile(log_, "PROT#1;");
  {
    kxw::SharedLogAppend append(log_);
    PollOnce(*poll);
    ASSERT_TRUE(append.Write("EXIT#2;"));
  }
  PollOnce(*poll);
  std::string all;
  for (const std::string& body : portal_->PollBodies()) all += body;
  std::erase(all, '\r');  // the form's line end
  std::erase(all, '\n');
  EXPECT_EQ(all, "PROT#1;EXIT#2;");
  EXPECT_FALSE(fs::exists(log_));
  EXPECT_FALSE(fs::exists(log_ + ".take"));
}

// The reader writes records while the poll runs every few milliseconds; one post fails. The
// service gets every record exactly once.
TEST_F(PopupPollTest, EveryRecordOfAWritingReaderArrivesExactlyOnce) {
  // The reader writes at least this many records (more than a thousand), and goes on until the
  // failed post has been seen, so that records are still coming while it fails.
  constexpr int kRecords = 1200;
  constexpr int kMostRecords = 20000;
  kxw::test::TraceRecorder trace("harrowen.portal");
  auto poll = MakePoll(15);
  std::atomic<bool> failSeen{false};
  std::atomic<int> written{0};
  std::thread reader([&] {
    pagrin::UsageLog usage;
    usage.SetFiles(log_, (folder_ / "SetRead.ini").string());
    usage.StartDocument("PROT#晨报#2011-02-13#8#1016#600#2024-03-01#360;");
    int i = 0;
    for (; i < kRecords || (!failSeen && i < kMostRecords); ++i) {
      usage.LogReadingAction("放大", i, "issue", i, 1, 2, 3);
      if (i % 3 == 2) usage.Flush();
      // Pauses keep what one poll gathers, even on a busy machine, far below the size that a
      // failed post drops.
      if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    usage.Flush();
    written = i;
  });
  poll->Start();
  // Once some records went out, the service fails one post.
  const bool someWentOut = kxw::test::RunUntil([&] { return !portal_->PollBodies().empty(); });
  server_.SetBehaviour(install::kPopupPollPage, kxw::service::Behaviour::kErrorPage);
  const bool postFailed =
      someWentOut && kxw::test::RunUntil([&] {
        return trace.Has({"the poll's post to", install::kPopupPollPage, "HTTP status 500"});
      });
  server_.SetBehaviour(install::kPopupPollPage, kxw::service::Behaviour::kGood);
  failSeen = true;
  reader.join();
  ASSERT_TRUE(someWentOut);
  ASSERT_TRUE(postFailed);
  std::map<int, int> seen;
  int openings = 0;
  auto collect = [&] {
    seen.clear();
    openings = 0;
    for (const std::string& record : PostedRecords()) {
      const auto fields = kxw::SplitText(record, "#");
      if (fields[0] == "PROT")
        ++openings;
      else if (fields[0] == "放大")
        ++seen[std::stoi(fields[4])];
    }
    return int(seen.size()) == written && !fs::exists(log_) && !fs::exists(poll->SendingFile());
  };
  ASSERT_TRUE(kxw::test::RunUntil(collect)) << seen.size() << " of " << written << " records";
  EXPECT_EQ(openings, 1);
  for (int i = 0; i < written; ++i) EXPECT_EQ(seen[i], 1) << "record " << i;
}

}  // namespace
