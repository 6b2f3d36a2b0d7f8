// The control's work without a window: start-up, links, analysis, queue, watchdog and pack.
#include <gtest/gtest.h>

#include <QUrl>
#include <filesystem>

#include "common/codepage.h"
#include "common/pack_reader.h"
#include "common/profile.h"
#include "common/text_ops.h"
#include "fetchwell/install_files.h"
#include "fetchwell/tests/logic_harness.h"
#include "reader/document/readiness.h"
#include "service/http_server.h"
#include "tests/support/opened_addresses.h"
#include "tests/support/qt_application.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"

namespace fetchwell::test {
namespace {

namespace fs = std::filesystem;
using kxw::test::HttpServer;
using kxw::test::ReadFile;

// A page of three PDF links (the few-links question needs more than two) and one page link.
std::vector<Link> ThreePdfs(const std::string& base = "http://127.0.0.1:9/") {
  return {{base + "p/01.pdf", "一版"},
          {base + "p/02.pdf", "二版"},
          {base + "p/03.pdf", "三版"},
          {base + "p/index.htm", "目录"}};
}

// The file of queue row `row` (from 0) as its download leaves it, for a test that reports it
// finished.
void Arrived(const LogicFixture& f, std::size_t row) {
  kxw::test::WriteFile(f.RowFile(row), "%PDF-1.4 a page\n");
}

// Start-up with the queue filled and its timers held, so that a test feeds it.
HxDownLogic& StartHeldQueue(LogicFixture& f, const std::vector<Link>& links) {
  f.HandOver(links, /*autoexec=*/true);
  HxDownLogic& logic = f.Make();
  logic.timer(1).stop();
  logic.Timer1Timer();
  f.StopQueueTimers();
  logic.Timer3Timer();  // starts the first rows' tasks
  return logic;
}

TEST(FetchwellFixture, ATestSeesNoSettingOrHandOverFileOfAnEarlierOne) {
  {
    LogicFixture earlier;
    earlier.Setting("DownThread", "3");
    earlier.HandOver(ThreePdfs());
  }
  LogicFixture f;
  EXPECT_EQ(kxw::ReadProfileString(f.installDir + "/HxDown.INI", "MAIN", "DownThread", ""), "");
  EXPECT_FALSE(fs::exists(f.handOverPath));
}

// The settings of a freshly installed tree as the control reads them: its check boxes as the
// form is designed (so that the first start clicks none of them and writes nothing back), two
// downloads at once, the service's addresses, and PDF and JPEG links with a placeholder page
// of their own type for a file that cannot be had.
TEST(HxDownSettings, AFreshInstallReadsAsTheFormsDesignWithAPlaceholderPerType) {
  kxw::test::Application();  // the placeholder pages are drawn
  kxw::test::TempFolder tree;
  const std::string root = tree.path().string();
  ASSERT_EQ(WriteInstallFiles(root, "QZVPAGEHOST"), "");
  const HxDownSettings s = ReadSettings(root + "/HxDown.INI", root);
  EXPECT_EQ(s.user, DesignUserSettings());
  EXPECT_EQ(s.parallelDownloads, 2);
  EXPECT_EQ(s.analysisUrl, PageAnalysisAddress("QZVPAGEHOST"));
  EXPECT_EQ(s.sharingUrl, LinkSharingAddress("QZVPAGEHOST"));
  const struct {
    const char* extension;
    const char* documentType;
    std::string start;  // of the placeholder file
  } types[] = {{".pdf", "PDF", "%PDF"}, {".jpg", "JPG", "\xFF\xD8\xFF"}};
  ASSERT_EQ(s.fileTypeCount, 2);
  for (std::size_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(types[n].extension);
    const FileType& type = s.fileTypes[n];
    EXPECT_EQ(type.linkExtension, types[n].extension);
    EXPECT_EQ(type.documentType, types[n].documentType);
    EXPECT_EQ(fs::path(type.placeholderFile).parent_path(), fs::path(root) / "System");
    EXPECT_EQ(ReadFile(type.placeholderFile).substr(0, types[n].start.size()), types[n].start);
  }
}

TEST(FetchwellStartUp, AutoexecStartsDownloadingAtOnceAndReportsTheLinks) {
  LogicFixture f;
  f.Setting("QzrHxAutoDown", "0");
  HxDownLogic& logic = StartHeldQueue(f, ThreePdfs());
  EXPECT_EQ(f.recorder.events, (std::vector<std::string>{"OnAllLinks 4", "OnAllDownLinks 2"}));
  EXPECT_TRUE(f.messages.empty());
  ASSERT_EQ(logic.queue().size(), 3u);
  EXPECT_EQ(f.Row(0).cells[kColFileName], "001_01.pdf");
  EXPECT_EQ(f.Row(2).cells[kColName], "三版");
  EXPECT_TRUE(fs::exists(f.pageTextFile + "Max"));
  EXPECT_EQ(logic.activePage(), 1);
  EXPECT_TRUE(logic.downloadFolder().find("/MyData/晨报/") != std::string::npos);
  // Two tasks started (two at a time by default), the third waits.
  EXPECT_EQ(f.Row(0).cells[kColState], kStateRunning);
  EXPECT_EQ(f.Row(1).cells[kColTaskId], "H_1");
  EXPECT_EQ(f.Row(2).cells[kColState], "");
  // The record carries every listed row.
  EXPECT_NE(f.recorder.records[1].find("共享链接数据*Q#Z#R*"), std::string::npos);
  EXPECT_NE(f.recorder.records[1].find("p/03.pdf##三版;*Q#Z#R*"), std::string::npos);
}

TEST(FetchwellStartUp, TheListedLinksAreSharedWhenTheUserAgreed) {
  HttpServer service;
  service.AddBody("/share.asp", "ok", "text/html");
  LogicFixture f;
  f.Setting("UpModi", "1");
  f.Setting("UpModiSendUrl", service.Url("/share.asp"));
  StartHeldQueue(f, ThreePdfs());
  ASSERT_TRUE(RunUntil([&] { return !service.Requests().empty(); }));
  const auto request = service.Requests().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(kxw::FromGbk(request.body), f.recorder.records.at(1));
  EXPECT_EQ(kxw::FromGbk(request.body).rfind("共享链接数据*Q#Z#R*", 0), 0u);
}

TEST(FetchwellStartUp, WithoutAutoStartTheLinksWaitForTheUser) {
  LogicFixture f;
  f.Setting("QzrHxAutoDown", "0");
  f.HandOver(ThreePdfs());
  HxDownLogic& logic = f.Make();
  ASSERT_TRUE(RunUntil([&] { return !f.recorder.events.empty(); }));
  EXPECT_EQ(logic.linkRows().size(), 3u);
  EXPECT_EQ(logic.label1(), "提示：找到 3 个下载链接");
  EXPECT_TRUE(logic.button1Enabled());
  EXPECT_TRUE(logic.queue().empty());
  // A stored value that differs from the form's design (QzrHxAutoDown) is a click of its box:
  // the eight settings are written back two seconds later.
  const std::string ini = f.installDir + "/HxDown.INI";
  EXPECT_TRUE(RunUntil([&] { return kxw::ReadProfileString(ini, "MAIN", "UpModi", "") == "1"; }));
  EXPECT_EQ(kxw::ReadProfileString(ini, "MAIN", "QzrHxAutoDown", ""), "0");
}

// The prompt answers "否" and leaves its check box on.
struct DeclineButDontAskAgain : UserPrompts {
  int asked = 0;
  bool AskUseSpider(bool& dontAsk) override {
    ++asked;
    dontAsk = true;
    return false;
  }
};

TEST(FetchwellStartUp, DeclinedPromptWithItsBoxOnRemembersItAndMarksThePage) {
  LogicFixture f;
  f.Setting("QzrHxAutoDown", "1");
  f.Setting("QZRHx", "0");
  f.HandOver({{"http://h/a.htm", "page"}});
  DeclineButDontAskAgain prompts;
  HxDownLogic& logic = f.Make();
  logic.SetPrompts(&prompts);
  const std::string ini = f.installDir + "/HxDown.INI";
  ASSERT_TRUE(RunUntil([&] {
    return kxw::ReadProfileString(ini, "MAIN", "QZRHx", "") == "1" &&
           fs::exists(f.pageTextFile + "Dsp");
  }));
  EXPECT_EQ(prompts.asked, 1);
  EXPECT_TRUE(logic.user().qzrHx);
  EXPECT_TRUE(fs::exists(f.pageTextFile + "Full"));
  EXPECT_EQ(ReadFile(f.pageTextFile + "Full"), "down min id file\r\n");
  EXPECT_EQ(f.recorder.events, (std::vector<std::string>{"OnAllLinks 1"}));
}

TEST(FetchwellStartUp, WithoutAPageTextFileNoHostMarkerIsWritten) {
  LogicFixture f;
  const fs::path folder = kxw::test::MakeTempFolder("cwd-");
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  f.HandOver(ThreePdfs(), /*autoexec=*/true);
  EXPECT_TRUE(kxw::WriteProfileString(f.handOverPath, "MAIN", "SoureFile", ""));
  HxDownLogic& logic = f.Make();
  logic.timer(1).stop();
  logic.Timer1Timer();
  f.StopQueueTimers();
  fs::current_path(before);
  EXPECT_EQ(logic.queue().size(), 3u);
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove_all(folder);
}

TEST(FetchwellQueue, WithoutTheDownloadControlTheStartFailsVisiblyAndNothingBreaks) {
  LogicFixture f;
  ASSERT_EQ(com::UnregisterLibrary(SWARMLET_LIBRARY), com::S_OK);
  HxDownLogic& logic = StartHeldQueue(f, ThreePdfs());
  EXPECT_EQ(f.messages, (std::vector<std::string>{"启动程序时出现异常,程序运行失败!", "D1"}));
  logic.Timer3Timer();
  logic.Timer4Timer();
  ASSERT_EQ(logic.queue().size(), 3u);
  EXPECT_EQ(f.Row(0).cells[kColState], "");  // offered again at every pass
  EXPECT_TRUE(f.recorder.events.back().rfind("OnAllDownLinks", 0) == 0);
}

TEST(FetchwellLinks, AddingALinkByHandChecksItsType) {
  struct Answers : UserPrompts {
    std::vector<std::string> given;
    std::optional<std::string> AskLink(const std::string&, const std::string& prompt,
                                       const std::string& initial) override {
      EXPECT_EQ(prompt, "注意：只能增加一个.pdf文件的下载链接！");
      EXPECT_EQ(initial, "http://www.");
      std::string next = given.front();
      given.erase(given.begin());
      return next;
    }
  } answers;
  answers.given = {"http://www.", "http://h/x/04.JPG", "http://h/x/04.PDF"};
  LogicFixture f;
  f.Setting("QzrHxAutoDown", "0");
  f.HandOver(ThreePdfs());
  HxDownLogic& logic = f.Make();
  logic.SetPrompts(&answers);
  logic.timer(1).stop();
  logic.Timer1Timer();
  logic.SetRowTicked(0, false);
  logic.Button2Click();  // the initial text: nothing
  logic.Button2Click();  // another type: refused
  EXPECT_EQ(f.messages, (std::vector<std::string>{"增加的下载链接文件类型不一致，增加失败！"}));
  logic.Button2Click();
  ASSERT_EQ(logic.linkRows().size(), 4u);
  EXPECT_EQ(logic.linkRows()[3].text, "新增");
  EXPECT_TRUE(logic.linkRows()[0].ticked);  // all rows are ticked again
}

TEST(FetchwellLinks, ASecondStartIsRefusedAndAnEmptyQueueEndsAtOnce) {
  LogicFixture f;
  f.Setting("QzrHxAutoDown", "0");
  f.HandOver(ThreePdfs());
  HxDownLogic& logic = f.Make();
  logic.timer(1).stop();
  logic.Timer1Timer();
  for (std::size_t i = 0; i < 3; ++i) logic.SetRowTicked(i, false);
  logic.Button1Click();
  EXPECT_TRUE(logic.queue().empty());
  f.StopQueueTimers();
  logic.Timer4Timer();
  EXPECT_EQ(f.recorder.events.back(), "OnDownFileEnd");
  EXPECT_FALSE(fs::exists(f.handOverPath));
  EXPECT_FALSE(fs::exists(f.pageTextFile));

  LogicFixture g;
  HxDownLogic& second = StartHeldQueue(g, ThreePdfs());
  const auto queued = second.queue().size();
  second.Button1Click();
  EXPECT_EQ(g.messages, (std::vector<std::string>{"文件已经在下载状态中，不能再次提交下载！"}));
  EXPECT_EQ(second.queue().size(), queued);
}

TEST(FetchwellLinks, FewLinksAskForTheAnalysisFirst) {
  HttpServer service;  // answers after the test
  service.SetBehaviour("/QZRHx/analyse.asp", kxw::service::Behaviour::kSlow);
  LogicFixture f;
  f.Setting("QzrHxAutoDown", "0");
  f.Setting("QZRHxSendUrl", service.Url("/QZRHx/analyse.asp"));
  f.HandOver({{"http://h/p/01.pdf", "一版"}});
  HxDownLogic& logic = f.Make();
  logic.timer(1).stop();
  logic.Timer1Timer();
  f.answerYes = true;
  logic.Button1Click();
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0].rfind("获取的链接数量过少，有可能不是正确的可阅读链接！\n\n", 0), 0u);
  EXPECT_TRUE(logic.user().no1To2AutoZZ);
  EXPECT_TRUE(logic.queue().empty());
  EXPECT_TRUE(logic.analysisPanelVisible());
  EXPECT_EQ(logic.log().at(0), "要分析的网址：http://news.example.cn/a.htm");
  // With the flag on, the next press goes to the analysis without asking.
  logic.Button1Click();
  EXPECT_EQ(f.messages.size(), 1u);
}

TEST(FetchwellAnalysis, AnAnalysisThatGetsNoAnswerFallsBackToThePagesLinks) {
  HttpServer service;
  service.SetBehaviour("/QZRHx/refused.asp", kxw::service::Behaviour::kRefused);
  service.SetBehaviour("/QZRHx/slow.asp", kxw::service::Behaviour::kSlow);
  service.AddBody("/QZRHx/slow.asp", "#**#http://127.0.0.1:9/p/09.pdf##九版;#**#", "text/html");
  // A reply whose links come first, then more than a reply may hold.
  service.AddBody("/QZRHx/huge.asp",
                  "#**#http://127.0.0.1:9/p/09.pdf##九版;#**#" + std::string(kReplyLimit, ' '),
                  "text/html");
  const struct {
    std::string address;
    bool waitsForTheLimit;  // answered only after the wait's limit
    std::string reason;
  } cases[] = {
      {"", false, "没有设置Tessaly网络蜘蛛的地址！"},
      {service.Url("/QZRHx/refused.asp"), false,
       "上传连接Tessaly网络蜘蛛失败，请检查网络通道是否正常！"},
      {service.Url("/QZRHx/slow.asp"), true, "Tessaly网络蜘蛛没有及时应答！"},
      {service.Url("/QZRHx/huge.asp"), false,
       "上传连接Tessaly网络蜘蛛失败，请检查网络通道是否正常！"},
  };
  for (const auto& c : cases) {
    LogicFixture f;
    f.Setting("QzrHxAutoDown", "0");
    f.Setting("QZRHxSendUrl", c.address);
    f.HandOver({{"http://127.0.0.1:9/p/01.pdf", "一版"}});
    HxDownLogic& logic = f.Make();
    logic.timer(1).stop();
    logic.Timer1Timer();
    f.answerYes = true;  // the few-links question: use the analysis
    logic.Button1Click();
    if (c.waitsForTheLimit) {
      ASSERT_TRUE(logic.analysisTimer().isActive()) << c.address;
      logic.AnalysisTimedOut();  // as the limit's timer does
    }
    ASSERT_TRUE(RunUntil([&] { return !logic.queue().empty(); }, std::chrono::seconds(10)))
        << c.address;
    EXPECT_EQ(logic.queue().size(), 1u);
    EXPECT_EQ(f.Row(0).cells[kColLink], "http://127.0.0.1:9/p/01.pdf");
    const auto& log = logic.log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], c.reason) << c.address;
    EXPECT_EQ(log.back(), "改为直接下载网页上的 1 个链接。") << c.address;
    // The page is being downloaded: no "Full" marker is due to tell the browser it failed.
    EXPECT_FALSE(logic.timer(7).isActive()) << c.address;
  }
}

// Start-up of a page whose one link is of no configured type: the page goes to the analysis
// of `service` at once, and the links of its reply are downloaded as soon as they are listed.
HxDownLogic& AnalyseAtOnce(LogicFixture& f, const HttpServer& service) {
  f.Setting("QzrHxAutoDown", "1");
  f.Setting("QZRHx", "1");
  f.Setting("QZRHxSendUrl", service.Url("/QZRHx/analyse.asp"));
  f.Setting("UpModi", "0");
  f.HandOver({{"http://h/a.htm", "page"}});
  return f.Make();
}

TEST(FetchwellAnalysis, AReplyWithTwoLinksStartsDownloadingWithoutTheQuestion) {
  HttpServer service;
  service.AddBody("/QZRHx/analyse.asp",
                  "<html><head><title>分析</title></head><body>结果#**#"
                  "http://127.0.0.1:9/p/01.pdf##一版;http://127.0.0.1:9/p/02.PDF##二版;#**#"
                  "</body></html>",
                  "text/html; charset=utf-8");
  LogicFixture f;
  HxDownLogic& logic = AnalyseAtOnce(f, service);
  ASSERT_TRUE(RunUntil([&] { return !logic.queue().empty(); }));
  EXPECT_TRUE(f.messages.empty());
  EXPECT_EQ(logic.queue().size(), 2u);
  EXPECT_EQ(logic.log().at(7), "分析完成，获取链接总个数为：2");
  const auto requests = service.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].Header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(kxw::FromGbk(requests[0].body),
            "*Q#Z#R*http://news.example.cn/a.htm#*#http://news.example.cn#*#晨报*Q#Z#R*"
            "晨报 第一版\r\n要闻*Q#Z#R*");
  // Replies are ignored from the start of downloading on.
  EXPECT_TRUE(logic.repliesClosed());
  RunUntil([&] { return !logic.analysisPanelVisible(); }, std::chrono::seconds(10));
  EXPECT_FALSE(logic.analysisPanelVisible());
}

// A reply that opens a script element two hundred thousand times and never closes one is
// read in one pass: the links after it are downloaded (each opening searching the rest of the
// reply for its closing tag held the browser's window for many minutes).
TEST(FetchwellAnalysis, AReplyOfManyUnclosedScriptElementsIsReadAndItsLinksDownloaded) {
  std::string script;
  for (int n = 0; n < 200000; ++n) script += "<script>";
  HttpServer service;
  service.AddBody("/QZRHx/analyse.asp",
                  "<html><body>" + script +
                      "#**#http://127.0.0.1:9/p/01.pdf##一版;http://127.0.0.1:9/p/02.pdf##二版;#**#"
                      "</body></html>",
                  "text/html; charset=utf-8");
  LogicFixture f;
  HxDownLogic& logic = AnalyseAtOnce(f, service);
  ASSERT_TRUE(RunUntil([&] { return !logic.queue().empty(); }));
  ASSERT_EQ(logic.queue().size(), 2u);
  EXPECT_EQ(f.Row(1).cells[kColLink], "http://127.0.0.1:9/p/02.pdf");
}

TEST(FetchwellAnalysis, FailuresAreLoggedAndOnlyTheFirstMarksThePage) {
  LogicFixture f;
  f.Setting("QzrHxAutoDown", "0");
  f.HandOver({});
  DeclineButDontAskAgain prompts;
  HxDownLogic& logic = f.Make();
  logic.SetPrompts(&prompts);
  logic.timer(1).stop();
  logic.Timer1Timer();
  logic.timer(7).stop();  // the prompt's markers are not under test here
  const struct {
    ReplyPage page;
    std::string line;  // empty: the page is ignored
  } cases[] = {
      {{"http://h/fx", "", "", /*failed=*/true},
       "上传连接Tessaly网络蜘蛛失败，请检查网络通道是否正常！"},
      {{"about:blank", "", "#**#http://h/1.pdf##a;", false}, ""},
      {{"http://h/fx", "找不到服务器", "", false},
       "上传连接Tessaly网络蜘蛛失败，请检查网络通道是否正常！"},
      {{"http://h/fx", "", "请尝试以下操作", false},
       "上传连接Tessaly网络蜘蛛失败，请检查网络通道是否正常！"},
      {{"http://h/fx", "", "nothing here", false}, "分析完成，获取链接总个数为0！"},
      {{"https://h/fx", "", "#**#", false}, "分析完成，获取链接总个数为0！"},
      {{"https://h/fx", "", "#**#http://h/1.htm##a;", false},
       "没有找到可阅读文档下载链接，分析失败。请使用手工增加下载链接！"},
  };
  bool first = true;
  for (const auto& c : cases) {
    const auto lines = logic.log().size();
    logic.CppWebBrowser1DocumentComplete(c.page);
    if (c.line.empty()) {
      EXPECT_EQ(logic.log().size(), lines) << c.page.url;
      continue;
    }
    EXPECT_EQ(logic.log().back(), c.line) << c.page.bodyText;
    EXPECT_EQ(logic.timer(7).isActive(), first) << c.page.bodyText;
    logic.timer(7).stop();
    first = false;
  }
  // An https reply is read like an http one.
  logic.CppWebBrowser1DocumentComplete({"https://h/fx", "", "#**#https://h/1.pdf##甲;", false});
  ASSERT_EQ(logic.linkRows().size(), 1u);
  EXPECT_EQ(logic.linkRows()[0].text, "甲");
}

TEST(FetchwellQueue, ProgressEntriesUpdateTheirRows) {
  LogicFixture f;
  HxDownLogic& logic = StartHeldQueue(f, ThreePdfs());
  logic.Timer3Timer();  // nothing more starts while two run
  ASSERT_EQ(f.Row(2).cells[kColState], "");
  struct Case {
    std::string text;
    std::size_t row;
    std::string size, done, percent, state, seconds;
  };
  const Case cases[] = {
      {"H_0#1 MB*512 KB#50#100 KB/s#1;", 0, "1 MB", "512 KB", "50%", kStateRunning, "3"},
      {"H_0#1 MB*600 KB#58#100 KB/s;", 0, "1 MB", "512 KB", "50%", kStateRunning, "3"},  // short
      {"ab", 0, "1 MB", "512 KB", "50%", kStateRunning, "3"},
      {"B_0#1 MB#10#0 B/s#3;H_0#1 MB*700 KB#68#1 KB/s#9;", 0, "1 MB", "700 KB", "68%",
       kStateUnknown, "6"},
      {"H_0#1 MB*800 KB#78#1 KB/s#2;", 0, "1 MB", "800 KB", "78%", kStatePaused, "9"},
      {"H_0#1 MB*800 KB#78#0 B/s#3;", 0, "1 MB", "800 KB", "78%", kStateStopped, "9"},
      {"H_1#?*0 B#0#0 B/s#0;", 1, "?", "0 B", "0%", kStateFailed, "3"},
  };
  for (const Case& c : cases) {
    logic.Swarmlet1RunDownInfo(c.text);
    const QueueRow& row = f.Row(c.row);
    EXPECT_EQ(row.cells[kColSize], c.size) << c.text;
    EXPECT_EQ(row.cells[kColDone], c.done) << c.text;
    EXPECT_EQ(row.cells[kColPercent], c.percent) << c.text;
    EXPECT_EQ(row.cells[kColState], c.state) << c.text;
    EXPECT_EQ(row.cells[kColSeconds], c.seconds) << c.text;
  }
}

TEST(FetchwellQueue, FinishedEmptyAndSkippedFilesGetThePlaceholderAndTheirMarker) {
  LogicFixture f;
  HxDownLogic& logic = StartHeldQueue(f, ThreePdfs());
  logic.Timer3Timer();
  kxw::test::WriteFile(f.RowFile(0), "%PDF-1.4 real page data");
  logic.Swarmlet1RunDownInfo("H_0#23 B*23 B#100#0 B/s#5;H_1#0 B*0 B#100#0 B/s#5;");
  EXPECT_EQ(ReadFile(f.RowFile(0)), "%PDF-1.4 real page data");
  EXPECT_EQ(ReadFile(f.RowFile(0) + ".lid"), "down end id file\r\n");
  // An empty download is replaced by the placeholder before its marker is written.
  EXPECT_EQ(ReadFile(f.RowFile(1)), ReadFile(f.placeholder));
  EXPECT_TRUE(fs::exists(f.RowFile(1) + ".lid"));
  // A marker removed meanwhile is written again at the next report listing the task.
  fs::remove(f.RowFile(0) + ".lid");
  logic.Swarmlet1RunDownInfo("H_0#23 B*23 B#100#0 B/s#5;");
  EXPECT_EQ(ReadFile(f.RowFile(0) + ".lid"), "down end id file\r\n");

  logic.Timer3Timer();  // the third row starts now that two have left "正在下载"
  ASSERT_EQ(f.Row(2).cells[kColTaskId], "H_2");
  kxw::test::WriteFile(f.RowFile(2), "partial");
  logic.N7Click(3);  // skip it by hand
  EXPECT_EQ(f.Row(2).cells[kColState], kStateSkipped);
  EXPECT_EQ(ReadFile(f.RowFile(2)), ReadFile(f.placeholder));
  EXPECT_TRUE(fs::exists(f.RowFile(2) + ".lid"));
}

TEST(FetchwellQueue, TheWatchdogSkipsOverdueAndFailedRowsButNeverFinishedOnes) {
  LogicFixture f;
  f.Setting("DownMaxS", "");  // emptied by the user: 30 seconds
  f.Setting("DownThread", "3");
  HxDownLogic& logic = StartHeldQueue(f, ThreePdfs());
  ASSERT_EQ(f.Row(2).cells[kColTaskId], "H_2");
  for (int report = 0; report < 10; ++report)  // 30 seconds: not more than the limit
    logic.Swarmlet1RunDownInfo("H_0#1 MB*1 KB#0#0 B/s#1;H_1#1 MB*1 KB#0#0 B/s#1;");
  logic.Timer4Timer();
  EXPECT_EQ(f.Row(0).cells[kColState], kStateRunning);
  // The report that finishes row 2 pushes its seconds past the limit too.
  Arrived(f, 1);
  logic.Swarmlet1RunDownInfo(
      "H_0#1 MB*1 KB#0#0 B/s#1;H_1#1 MB*1 MB#100#0 B/s#5;H_2#?*0 B#0#0 B/s#4;");
  logic.Timer4Timer();
  const struct {
    std::size_t row;
    const char* state;
    bool placeholder;
  } expected[] = {{0, kStateSkipped, true}, {1, kStateFinished, false}, {2, kStateSkipped, true}};
  for (const auto& e : expected) {
    EXPECT_EQ(f.Row(e.row).cells[kColState], e.state) << e.row;
    EXPECT_EQ(fs::exists(f.RowFile(e.row)) && ReadFile(f.RowFile(e.row)) == ReadFile(f.placeholder),
              e.placeholder)
        << e.row;
    EXPECT_TRUE(fs::exists(f.RowFile(e.row) + ".lid")) << e.row;
  }
  EXPECT_TRUE(f.Row(1).released);
  // Every row is done: the work ends and tells the browser.
  EXPECT_EQ(f.recorder.events.back(), "OnDownFileEnd");
  EXPECT_FALSE(logic.timer(4).isActive());
  EXPECT_FALSE(fs::exists(f.handOverPath));
}

TEST(FetchwellPack, ThePackListsEveryQueuedFileAndTheReaderOpensOnceTwoAreThere) {
  LogicFixture f;
  f.Setting("StartDownMinIE", "1");
  HxDownLogic& logic = StartHeldQueue(f, ThreePdfs());
  Arrived(f, 0);
  Arrived(f, 1);
  logic.Swarmlet1RunDownInfo("H_0#1 KB*1 KB#100#0 B/s#5;H_1#1 KB*1 KB#100#0 B/s#5;");
  logic.Timer4Timer();  // two rows finished, but no pack yet: nothing opens
  EXPECT_TRUE(f.opened.empty());
  EXPECT_EQ(f.recorder.events.back(), "OnStartDownMin");
  EXPECT_TRUE(fs::exists(f.pageTextFile + "Min"));
  logic.Timer5Timer();
  ASSERT_EQ(f.opened, (std::vector<std::string>{logic.downloadFolder() + "/Index.KXW"}));
  logic.Timer4Timer();
  logic.Button5Click();
  EXPECT_EQ(f.opened.size(), 2u);  // the watchdog does not open it twice; the button does

  auto pack = kxw::PackReader::Open(logic.indexPath());
  ASSERT_TRUE(pack);
  EXPECT_EQ(pack->header().documentType, 221);
  ASSERT_EQ(pack->entries().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    auto page = pack->ReadPage(i);
    ASSERT_TRUE(page);
    const std::string text(page->begin(), page->end());
    EXPECT_NE(text.find("####" + kxw::ToGbk(f.RowFile(i)) + "####qzrsystem"), std::string::npos);
  }
  for (const auto& entry : fs::directory_iterator(logic.downloadFolder()))
    EXPECT_FALSE(entry.path().string().ends_with("tmp")) << entry.path();
}

TEST(FetchwellPack, AOneFilePageGetsItsPackAndOpens) {
  LogicFixture f;
  f.Setting("No1To2AutoZZ", "0");
  f.HandOver({{"http://127.0.0.1:9/p/01.pdf", "一版"}}, /*autoexec=*/true);
  HxDownLogic& logic = f.Make();
  logic.timer(1).stop();
  logic.Timer1Timer();  // the few-links question is answered "No"
  f.StopQueueTimers();
  ASSERT_EQ(logic.queue().size(), 1u);
  logic.Button5Click();  // before the pack: nothing
  EXPECT_TRUE(f.opened.empty());
  logic.Timer3Timer();
  Arrived(f, 0);
  logic.Swarmlet1RunDownInfo("H_0#1 KB*1 KB#100#0 B/s#5;");
  logic.Timer4Timer();
  EXPECT_EQ(f.recorder.events.back(), "OnDownFileEnd");
  logic.Timer5Timer();
  EXPECT_EQ(f.opened.size(), 1u);
  EXPECT_TRUE(kxw::PackReader::Open(logic.indexPath()));
}

// The pack that opens by itself, 开始阅读 and 打开文件夹 on a desktop where nothing opens them:
// the user is told each time, never left waiting for a window that does not come.
TEST(FetchwellPack, WhatNothingOpensIsTold) {
  kxw::test::NoDesktopBrowser nothingOpens;
  LogicFixture f;
  f.desktopShell = true;
  f.Setting("No1To2AutoZZ", "0");
  f.HandOver({{"http://127.0.0.1:9/p/01.pdf", "一版"}}, /*autoexec=*/true);
  HxDownLogic& logic = f.Make();
  logic.timer(1).stop();
  logic.Timer1Timer();
  f.StopQueueTimers();
  logic.Timer3Timer();
  Arrived(f, 0);
  logic.Swarmlet1RunDownInfo("H_0#1 KB*1 KB#100#0 B/s#5;");
  logic.Timer4Timer();
  f.messages.clear();
  const std::string pack = kNoProgramForFile + std::string("Index.KXW");
  const std::string folder = kNoProgramForFolder + logic.downloadFolder();
  logic.Timer5Timer();  // the pack opens by itself
  ASSERT_TRUE(kxw::test::RunUntil([&] { return f.messages.size() == 1; }));
  logic.Button5Click();
  ASSERT_TRUE(kxw::test::RunUntil([&] { return f.messages.size() == 2; }));
  logic.N9Click();
  ASSERT_TRUE(kxw::test::RunUntil([&] { return f.messages.size() == 3; }));
  EXPECT_EQ(f.messages, (std::vector<std::string>{pack, pack, folder}));
}

// Downloads the links through the control, three at once, until OnDownFileEnd.
HxDownLogic& DownloadAll(LogicFixture& f, const std::vector<Link>& links,
                         const std::string& title = "晨报") {
  f.Setting("DownThread", "3");
  f.HandOver(links, /*autoexec=*/true, title);
  HxDownLogic& logic = f.Make();
  EXPECT_TRUE(RunUntil(
      [&] { return !f.recorder.events.empty() && f.recorder.events.back() == "OnDownFileEnd"; },
      std::chrono::seconds(60)));
  return logic;
}

TEST(FetchwellQueue, AFileOfTheLongestNameArrivesWithItsMarkerAndItsPageInThePack) {
  HttpServer server;
  const std::string pdf = "%PDF-1.4 a page\n";
  // 248 bytes and more: the queue file name with the marker's suffix passed the limit.
  const std::string longName = std::string(300, 'a') + ".pdf";
  const std::vector<Link> links = {{server.Url("/p/" + longName), "长名"},
                                   {server.Url("/p/02.pdf"), "二版"},
                                   {server.Url("/p/" + longName.substr(52)), "又一个"}};
  server.AddBody("/p/" + longName, pdf);
  server.AddBody("/p/02.pdf", pdf);
  server.AddBody("/p/" + longName.substr(52), pdf);
  LogicFixture f;
  HxDownLogic& logic = DownloadAll(f, links);
  ASSERT_TRUE(RunUntil([&] { return !logic.indexPath().empty(); }));
  for (std::size_t i = 0; i < links.size(); ++i) {
    EXPECT_EQ(f.Row(i).cells[kColState], kStateFinished) << i;
    EXPECT_LE(f.Row(i).cells[kColFileName].size() + std::string(".lid.part").size(), 255u);
    EXPECT_TRUE(f.Row(i).cells[kColFileName].ends_with(".pdf")) << i;
    EXPECT_EQ(ReadFile(f.RowFile(i)), pdf) << i;
    EXPECT_EQ(ReadFile(f.RowFile(i) + ".lid"), "down end id file\r\n") << i;
  }
  EXPECT_NE(f.Row(0).cells[kColFileName], f.Row(2).cells[kColFileName]);
  auto pack = kxw::PackReader::Open(logic.indexPath());
  ASSERT_TRUE(pack);
  ASSERT_EQ(pack->entries().size(), 3u);
  const auto page = pack->ReadPage(0);
  ASSERT_TRUE(page);
  EXPECT_NE(
      std::string(page->begin(), page->end()).find("####" + kxw::ToGbk(f.RowFile(0)) + "####"),
      std::string::npos);
}

// Links named with 100 Chinese characters under a title of 40 bytes, its download folder
// shallow, deep, or too deep for any name beside it: the reader's own readiness test opens the
// pack once the files are there, and the folder shows the names the addresses spell.
TEST(FetchwellPack, LongChineseNamesOpenInTheReaderWhateverTheFolder) {
  const std::string pdf = "%PDF-1.4 a page\n";
  std::string hundred;
  for (int i = 0; i < 10; ++i) hundred += "人民日报新闻版面要闻";
  const std::string title = "人民日报第一版要闻国内国际财经体育文化教";  // 40 GBK bytes
  std::string deep = "\\MyData", deeper = "\\MyData";
  for (int i = 0; i < 5; ++i) deep += "\\下载文件夹" + std::to_string(i);       // 60 bytes more
  for (int i = 0; i < 12; ++i) deeper += "\\下载的文件夹" + std::to_string(i);  // 168 bytes more
  const struct {
    const char* what;
    std::string downloadRoot;  // TBPath of TB.INI
  } cases[] = {{"the default folder", "\\MyData"},
               {"a deep folder", deep},
               {"a folder leaving no room", deeper}};
  for (const auto& c : cases) {
    HttpServer server;
    std::vector<Link> links;
    std::vector<std::string> names;
    for (int n = 1; n <= 3; ++n) {
      names.push_back("第" + std::to_string(n) + "版" + hundred + ".pdf");
      const std::string path =
          "/p/" + QUrl::toPercentEncoding(QString::fromStdString(names.back())).toStdString();
      server.AddBody(path, pdf, "application/pdf");
      links.push_back({server.Url(path), "版面"});
    }
    LogicFixture f;
    EXPECT_TRUE(
        kxw::WriteProfileString(f.installDir + "/TB.INI", "MAIN", "TBPath", c.downloadRoot));
    HxDownLogic& logic = DownloadAll(f, links, title);
    ASSERT_TRUE(RunUntil([&] { return !logic.indexPath().empty(); })) << c.what;
    const pagrin::Readiness readiness =
        pagrin::CheckPackReadiness(logic.indexPath(), logic.downloadFolder());
    EXPECT_TRUE(readiness.ready) << c.what << " " << logic.indexPath();
    for (std::size_t i = 0; i < links.size(); ++i) {
      const std::string& name = f.Row(i).cells[kColFileName];
      EXPECT_EQ(f.Row(i).cells[kColState], kStateFinished) << c.what << i;
      EXPECT_EQ(ReadFile(f.RowFile(i)), pdf) << c.what << i;
      // The real name, cut on a character boundary, keeping its number and extension.
      EXPECT_EQ(
          name.rfind("00" + std::to_string(i + 1) + "_第" + std::to_string(i + 1) + "版人民", 0),
          0u)
          << c.what << " " << name;
      EXPECT_TRUE(name.ends_with(".pdf")) << c.what << " " << name;
      EXPECT_EQ(kxw::FromGbk(kxw::ToGbk(name)), name) << c.what;
    }
  }
}

// A reply may list a file whose name GBK cannot hold: the reader, which reads the pack's page
// paths as GBK, still finds the file.
TEST(FetchwellPack, AFileNamedOutsideGbkIsFoundThroughThePack) {
  HttpServer service;
  service.AddBody("/QZRHx/analyse.asp",
                  "<html><body>#**#http://127.0.0.1:9/p/한국.pdf##한국;"
                  "http://127.0.0.1:9/p/02.pdf##二版;#**#</body></html>",
                  "text/html; charset=utf-8");
  LogicFixture f;
  HxDownLogic& logic = AnalyseAtOnce(f, service);
  ASSERT_TRUE(RunUntil([&] { return !logic.queue().empty(); }));
  f.StopQueueTimers();
  Arrived(f, 0);
  logic.Timer5Timer();
  auto pack = kxw::PackReader::Open(logic.indexPath());
  ASSERT_TRUE(pack);
  const auto page = pack->ReadPage(0);
  ASSERT_TRUE(page);
  const auto fields = kxw::SplitText(std::string(page->begin(), page->end()), "####");
  ASSERT_GE(fields.size(), 2u);
  const std::string readerPath = kxw::FromGbk(fields[1]);
  EXPECT_EQ(readerPath, f.RowFile(0));
  EXPECT_EQ(ReadFile(readerPath), "%PDF-1.4 a page\n");
}

TEST(FetchwellQueue, AFileThatIsNotOfItsTypeIsSkippedWithThePlaceholder) {
  HttpServer server;
  const std::string pdf = "%PDF-1.4 a page\n";
  server.AddBody("/p/01.pdf", pdf);
  // A site that answers a document link with a web page (200, text/html).
  server.AddBody("/p/02.pdf", "<html><body>请先登录</body></html>", "text/html");
  server.AddBody("/p/03.pdf", "");  // empty: the placeholder, as before
  LogicFixture f;
  DownloadAll(f, {{server.Url("/p/01.pdf"), "一版"},
                  {server.Url("/p/02.pdf"), "二版"},
                  {server.Url("/p/03.pdf"), "三版"}});
  const struct {
    const char* state;
    std::string content;
  } expected[] = {{kStateFinished, pdf},
                  {kStateSkipped, ReadFile(f.placeholder)},
                  {kStateFinished, ReadFile(f.placeholder)}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(f.Row(i).cells[kColState], expected[i].state) << i;
    EXPECT_EQ(ReadFile(f.RowFile(i)), expected[i].content) << i;
    EXPECT_EQ(ReadFile(f.RowFile(i) + ".lid"), "down end id file\r\n") << i;
  }
}

TEST(FetchwellPack, OneGoodFileBesideMissingOnesOpensTheReader) {
  HttpServer server;
  server.AddBody("/p/01.pdf", "%PDF-1.4 a page\n");  // 02 and 03 answer 404
  LogicFixture f;
  f.Setting("StartDownMinIE", "1");
  HxDownLogic& logic = DownloadAll(f, {{server.Url("/p/01.pdf"), "一版"},
                                       {server.Url("/p/02.pdf"), "二版"},
                                       {server.Url("/p/03.pdf"), "三版"}});
  ASSERT_TRUE(RunUntil([&] { return !f.opened.empty(); }, std::chrono::seconds(10)));
  EXPECT_EQ(f.opened, (std::vector<std::string>{logic.downloadFolder() + "/Index.KXW"}));
  EXPECT_EQ(std::count(f.recorder.events.begin(), f.recorder.events.end(), "OnStartDownMin"), 1);
  EXPECT_TRUE(fs::exists(f.pageTextFile + "Min"));
}

TEST(FetchwellQueue, RealDownloadsRunAtMostTheParallelCountAtOnce) {
  HttpServer server;
  std::vector<Link> links;
  for (int i = 1; i <= 5; ++i) {
    const std::string path = "/p/0" + std::to_string(i) + ".pdf";
    server.AddBody(path, "%PDF" + std::string(48 * 1024 - 4, static_cast<char>('a' + i)));
    links.push_back({server.Url(path), std::to_string(i)});
  }
  server.SetThrottle(64 * 1024);
  LogicFixture f;
  f.Setting("DownEndCloseIe", "1");
  f.HandOver(links, /*autoexec=*/true);
  HxDownLogic& logic = f.Make();
  int most = 0;
  QObject::connect(&logic, &HxDownLogic::queueChanged, [&] {
    int running = 0;
    for (const QueueRow& row : logic.queue()) running += row.cells[kColState] == kStateRunning;
    most = std::max(most, running);
  });
  // The files being written at once, seen on disk.
  int mostWritten = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        int written = 0;
        for (std::size_t i = 0; i < logic.queue().size(); ++i) {
          std::error_code error;
          const auto size = fs::file_size(f.RowFile(i), error);
          written += !error && size > 0 && size < 48u * 1024;
        }
        mostWritten = std::max(mostWritten, written);
        return !f.recorder.events.empty() && f.recorder.events.back() == "OnDownFileEnd";
      },
      std::chrono::seconds(120)));
  // As many as allowed run side by side, and never more.
  EXPECT_EQ(most, 2);
  EXPECT_EQ(mostWritten, 2);
  EXPECT_EQ(f.recorder.events, (std::vector<std::string>{"OnAllLinks 5", "OnAllDownLinks 4",
                                                         "OnDownEndCloseIE", "OnDownFileEnd"}));
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(f.Row(i).cells[kColState], kStateFinished);
    EXPECT_EQ(ReadFile(f.RowFile(i)).size(), 48u * 1024);
    EXPECT_TRUE(fs::exists(f.RowFile(i) + ".lid"));
  }
  EXPECT_TRUE(fs::exists(f.pageTextFile + "Cls"));
  EXPECT_EQ(f.opened.size(), 1u);
}

}  // namespace
}  // namespace fetchwell::test
