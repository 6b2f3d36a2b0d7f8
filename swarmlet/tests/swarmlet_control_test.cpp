// The control as hosts see it: created by class id from its library, its identity, the
// members that do nothing, failed starts, and controls side by side.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/com/com.h"
#include "platform/win/message_box.h"
#include "platform/win/registry.h"
#include "service/http_server.h"
#include "swarmlet/swarmlet_ctrl.h"
#include "swarmlet/swarmlet_interface.h"
#include "swarmlet/tests/control_harness.h"
#include "tests/support/test_folder.h"

namespace swarmlet::test {
namespace {

using kxw::test::TempFolder;

// Each test gets a fresh control created through COM, with `log_` advised for its events.
class SwarmletControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(control_, nullptr);
    control_->Events().Advise(&log_);
  }
  void TearDown() override {
    // A test that destroys the fixture's control sets control_ to null so this is skipped.
    if (control_) control_->ExitP2P("", "");
  }

  // Members are built in order, so object_ exists before control_ reads it; destruction runs in
  // reverse, so the control goes before the log it reports to.
  QtApp app_;
  TempFolder folder_;
  kxw::test::HttpServer server_;
  ProgressLog log_;
  com::Object object_ = CreateSwarmlet();
  _DSwarmlet* control_ = com::As<_DSwarmlet>(object_.get());
};

TEST_F(SwarmletControlTest, IsRegisteredUnderItsIdentity) {
  // Both ProgIDs must resolve to their own class ids.
  EXPECT_TRUE(com::SameGuid(com::ClassIdOfProgId(kControlProgId), kControlClsid));
  EXPECT_TRUE(com::SameGuid(com::ClassIdOfProgId(kPropPageProgId), kPropPageClsid));
  EXPECT_EQ(win::Registry::ReadText(win::Hive::ClassesRoot,
                                    std::string("CLSID\\") + kControlClsid + "\\InprocServer32",
                                    "ThreadingModel"),
            "Apartment");
  EXPECT_TRUE(win::Registry::KeyExists(win::Hive::ClassesRoot,
                                       std::string("TypeLib\\") + kTypeLibId + "\\1.0"));
  com::Object byProgId = com::CreateInstance(kControlProgId);
  ASSERT_TRUE(byProgId);
  EXPECT_NE(com::As<_DSwarmlet>(byProgId.get()), nullptr);
  // An interface the object does not implement yields null.
  EXPECT_EQ(byProgId->QueryInterface("{00000000-0000-0000-0000-000000000000}"), nullptr);

  // Runs last in the test, since afterwards the ProgID no longer resolves, as the next check
  // shows.
  EXPECT_EQ(com::UnregisterLibrary(SWARMLET_LIBRARY), com::S_OK);
  EXPECT_EQ(com::ClassIdOfProgId(kControlProgId), "");
}

TEST_F(SwarmletControlTest, MembersThatDoNothingChangeNothing) {
  // Started so that a task wrongly added by one of these members would take slot 0 and show in the
  // final check.
  control_->InitP2P(folder_.path().string(), "", "", "3");
  EXPECT_EQ(control_->AddRw("http://127.0.0.1/x", "x", "", "", "", 0), -1);
  EXPECT_EQ(control_->ResumRw(), 0);
  // Sentinel text shows that AddRw2 writes none of its four out parameters.
  std::string out1 = "kept1", out2 = "kept2", out3 = "kept3", out4 = "kept4";
  EXPECT_EQ(control_->AddRw2("http://127.0.0.1/x", "x", "", "", "", "", &out1, &out2, &out3, &out4),
            "");
  EXPECT_EQ(out1 + out2 + out3 + out4, "kept1kept2kept3kept4");
  EXPECT_EQ(control_->GetRw_Info("H_0"), "");
  // Given a live server URL; the request count at the end shows it fetched nothing.
  control_->HttpDownBtTorFileQZR(server_.Url("/x"), "x", folder_.path().string(), "", "", "");

  // The htof properties store what was set; ToFile was never set and reads empty.
  control_->Sethtof_strUrl("http://127.0.0.1/next");
  control_->Sethtof_Par2("bt");
  EXPECT_EQ(control_->Gethtof_strUrl(), "http://127.0.0.1/next");
  EXPECT_EQ(control_->Gethtof_Par2(), "bt");
  EXPECT_EQ(control_->Gethtof_ToFile(), "");

  // None of them added a task: the first real one gets slot 0.
  EXPECT_EQ(AddTask(*control_, server_.Url("/missing"), "m", "", "", "").id, "H_0");
  // The one allowed request is the real task's.
  EXPECT_LE(server_.Requests().size(), 1u);
}

// A task whose download cannot start is listed as failed (4); a file the server does not
// have as not found (0). None of them runs for ever and none leaves a file.
TEST_F(SwarmletControlTest, TasksThatCannotStartShowTheirFailure) {
  const std::string folder = folder_.path().string();
  // A redirect to a local file must not be followed.
  server_.AddRedirect("/to-file", "file:///etc/passwd");
  const struct {
    std::string url;
    const char* state;
  } cases[] = {
      {"ftp://127.0.0.1:" + std::to_string(server_.port()) + "/a", "4"},
      {"file:///etc/passwd", "4"},
      {server_.Url("/to-file"), "4"},
      {"not a url", "4"},
      {server_.Url("/missing.pdf"), "0"},
  };
  control_->InitP2P(folder, "", "", "3");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Each case has its own output name and state path, so any leftover file points to its case.
    AddResult added = AddTask(*control_, cases[i].url, "out" + std::to_string(i), folder,
                              folder + "/state" + std::to_string(i), "");
    EXPECT_EQ(added.id, "H_" + std::to_string(i));
  }
  // Waits until every entry has five fields and its expected state; on a timeout the last report
  // text is printed.
  ASSERT_TRUE(RunUntil([&] {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      auto entry = log_.Entry("H_" + std::to_string(i));
      if (entry.size() != 5 || entry[4] != cases[i].state) return false;
    }
    return true;
  })) << (log_.reports.empty() ? "no report" : log_.reports.back().text);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Field 2, the percent, stays 0.
    EXPECT_EQ(log_.Entry("H_" + std::to_string(i))[2], "0") << cases[i].url;
    EXPECT_FALSE(std::filesystem::exists(folder_ / ("out" + std::to_string(i)))) << cases[i].url;
  }
  EXPECT_EQ(log_.reports.back().count, 0);
}

TEST_F(SwarmletControlTest, TasksAddedBeforeTheEnginesStartAreFailed) {
  AddResult added =
      AddTask(*control_, server_.Url("/a.pdf"), "a.pdf", folder_.path().string(), "", "");
  EXPECT_EQ(added.id, "H_0");
  ASSERT_TRUE(RunUntil([&] { return !log_.reports.empty(); }));
  // Without InitP2P the task still gets an id but is reported failed; fields are joined by # and
  // each entry ends with ;.
  EXPECT_EQ(log_.reports.back().text, "H_0#?*0 B#0#0 B/s#4;");
}

TEST_F(SwarmletControlTest, FailedBitTorrentStartsAddNothing) {
  kxw::test::WriteFile(folder_ / "not.torrent", "this is no torrent");
  const std::string folder = folder_.path().string();
  struct Case {
    std::string mode;
    std::string torrent;
  } cases[] = {{"0", folder + "/not.torrent"},
               {"0", folder + "/missing.torrent"},
               {"0", "ftp://127.0.0.1:" + std::to_string(server_.port()) + "/a.torrent"},
               {"3", folder + "/not.torrent"}};
  for (const auto& c : cases) {
    // A control per case, so one failed add cannot affect the next.
    com::Object object = CreateSwarmlet();
    auto* control = com::As<_DSwarmlet>(object.get());
    control->InitP2P(folder, "", "", c.mode);
    AddResult added;
    // Sentinels show that a failed add writes no out parameter.
    added.file = added.size = added.hash = added.comment = "kept";
    added.id = control->AddRwHttpBt(c.torrent, "", folder, "", "", "BT", &added.file, &added.size,
                                    &added.hash, &added.comment, "", "", "", "", "", "", "", "", "",
                                    "", "", "");
    EXPECT_EQ(added.id, "") << c.torrent;
    EXPECT_EQ(added.file + added.size + added.hash + added.comment, "keptkeptkeptkept");
    // Nothing was added: the next BitTorrent slot is still 0.
    EXPECT_EQ(AddTask(*control, server_.Url("/missing"), "m", folder, "", "").id, "H_0");
    // Ended here, since TearDown only ends the fixture's control.
    control->ExitP2P("", "");
  }
}

// Each control has its own timers and table: ending and destroying one leaves the other
// reporting its own tasks.
TEST_F(SwarmletControlTest, TwoControlsKeepTheirOwnTimersAndTasks) {
  const std::string folder = folder_.path().string();
  control_->InitP2P(folder, "", "", "3");
  // One task here and two on the second control, so H_1 exists only in the second log.
  AddTask(*control_, server_.Url("/first-a"), "a", folder, "", "");

  ProgressLog secondLog;
  com::Object second = CreateSwarmlet();
  auto* secondControl = com::As<_DSwarmlet>(second.get());
  secondControl->Events().Advise(&secondLog);
  secondControl->InitP2P(folder, "", "", "3");
  AddTask(*secondControl, server_.Url("/second-a"), "b", folder, "", "");
  AddTask(*secondControl, server_.Url("/second-b"), "c", folder, "", "");

  ASSERT_TRUE(RunUntil([&] { return !log_.reports.empty() && !secondLog.reports.empty(); }));
  EXPECT_TRUE(log_.Entry("H_1").empty());
  EXPECT_FALSE(secondLog.Entry("H_1").empty());

  // control_ is cleared so TearDown does not touch the destroyed control.
  control_->ExitP2P("", "");
  object_.reset();
  control_ = nullptr;
  const std::size_t before = secondLog.reports.size();
  // Two further reports show that the second control's timer runs on alone.
  ASSERT_TRUE(RunUntil([&] { return secondLog.reports.size() >= before + 2; }));
  EXPECT_FALSE(secondLog.Entry("H_0").empty());
  EXPECT_FALSE(secondLog.Entry("H_1").empty());
  secondControl->ExitP2P("", "");
}

TEST_F(SwarmletControlTest, ExitStopsTheReportsFromInsideTheHandler) {
  // Ends the control from inside its first report, to check that no timer starts again after the
  // handler returns.
  struct ExitingSink : _DSwarmletEvents {
    _DSwarmlet* control = nullptr;
    int reports = 0;
    void RunDownInfo(const std::string&, std::int32_t) override {
      if (++reports == 1) control->ExitP2P("", "");
    }
  } sink;
  sink.control = control_;
  control_->Events().Advise(&sink);
  control_->InitP2P(folder_.path().string(), "", "", "3");
  AddTask(*control_, server_.Url("/missing"), "m", folder_.path().string(), "", "");
  ASSERT_TRUE(RunUntil([&] { return sink.reports == 1; }));
  // Two more periods: a timer that was started again would have reported by then.
  RunUntil([] { return false; }, std::chrono::milliseconds(2 * 3000 + 500));
  EXPECT_EQ(sink.reports, 1);
}

}  // namespace
}  // namespace swarmlet::test
