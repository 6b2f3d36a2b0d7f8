// End to end with the browser stand-in: a page on a loopback server, the control created by
// class id in the stand-in's process, real downloads, the pack opened through the file-type
// table (by a recorder in the reader's place), the events and the host marker files.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "common/codepage.h"
#include "common/profile.h"
#include "fetchwell/install_files.h"
#include "platform/com/com.h"
#include "platform/win/file_types.h"
#include "platform/win/tests/message_box_answers.h"
#include "platform/win/user_paths.h"
#include "reader/app/pack_file_type.h"
#include "reader/document/pagrin_doc.h"
#include "reader/pages/page_slot.h"
#include "service/http_server.h"
#include "service/page_analysis_routes.h"
#include "service/service_routes.h"
#include "tests/fixtures/wait_until.h"
#include "tests/support/test_folder.h"

// StartHost copies this suppression text into a file, and the host process reads that file through
// LSAN_OPTIONS.
extern "C" const char* __lsan_default_suppressions();

namespace {

namespace fs = std::filesystem;
using kxw::test::HttpServer;
using kxw::test::ReadFile;

// Splits at "\n" and keeps any "\r"; a missing file gives no lines, and text after the last
// newline is dropped, so a line still being written is never read half.
std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = fs::exists(path) ? ReadFile(path) : std::string();
  std::size_t start = 0, end;
  while ((end = text.find('\n', start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The start of a message box's line in the error output: "title<TAB>text" follows.
constexpr char kMessagesMark[] = "kxw.messages: ";

// Lines of the stand-in's log that start with `kind`.
std::vector<std::string> Logged(const std::string& log, const std::string& kind) {
  std::vector<std::string> found;
  for (const std::string& line : Lines(log))
    if (line.rfind(kind, 0) == 0) found.push_back(line.substr(kind.size()));
  return found;
}

class FetchwellHost : public ::testing::Test {
 protected:
  void SetUp() override {
    // The three libraries must be registered before the host creates the control by class id. The
    // pack type is registered with OPEN_RECORDER as its opener, so opening Index.KXW writes to the
    // open log.
    for (const char* library : {SWARMLET_LIBRARY, LISTREL_LIBRARY, FETCHWELL_LIBRARY})
      ASSERT_EQ(com::RegisterLibrary(library), com::S_OK) << library;
    ASSERT_TRUE(win::RegisterFileTypeInTable(pagrin::PackFileType(OPEN_RECORDER)));
    install_ = win::InstallDirOverride();
    // The tree is installed for the stand-in of the service.
    root_ = kxw::test::MakeTempFolder("fetchwell-host-");
    errors_ = (root_ / "errors").string();
    fs::create_directories(root_ / "service");
    kxw::service::RegisterServiceRoutes(standin_, root_ / "service");
    // An earlier case's settings file would keep the addresses of its own stand-in.
    fs::remove(install_ + "/HxDown.INI");
    ASSERT_EQ(fetchwell::WriteInstallFiles(install_, StandInHost()), "");
    // The tree's HxSkip.pdf is served as every PDF, so each saved file can be compared byte for
    // byte with it.
    placeholder_ = ReadFile(install_ + "/System/HxSkip.pdf");
    const std::string ini = install_ + "/HxDown.INI";
    // These settings make the host raise OnStartDownMin and OnDownEndCloseIE, and UpModi 0 keeps
    // link sharing off unless a case turns it on.
    EXPECT_TRUE(kxw::WriteProfileString(ini, "MAIN", "StartDownMinIE", "1"));
    EXPECT_TRUE(kxw::WriteProfileString(ini, "MAIN", "DownEndCloseIe", "1"));
    EXPECT_TRUE(kxw::WriteProfileString(ini, "MAIN", "UpModi", "0"));
    log_ = (root_ / "host.log").string();
    openLog_ = (root_ / "open.log").string();
  }

  // A page titled 晨报 with three PDF links, the third on `third`.
  void ServePage(HttpServer& site, HttpServer& third) {
    // The page holds a relative link, a root-relative link, an absolute link to the other server
    // and index.htm, which is not a PDF: four links in all.
    for (const char* name : {"/p/01.pdf", "/p/02.pdf"})
      site.AddBody(name, placeholder_, "application/pdf");
    third.AddBody("/p/03.pdf", placeholder_, "application/pdf");
    site.AddBody("/page.htm",
                 "<html><head><meta charset=utf-8><title>晨报 2026年12月13日</title></head><body>"
                 "<a href=\"p/01.pdf\">第一版</a> <a href='/p/02.pdf'>第二版</a> <a href=\"" +
                     third.Url("/p/03.pdf") +
                     "\">第三版</a> <a href=\"index.htm\">目录</a>"
                     "</body></html>",
                 "text/html; charset=utf-8");
  }

  void StartHost(const std::string& url) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("FETCHWELL_OPEN_LOG", QString::fromStdString(openLog_));
    // The message boxes that the control shows are traced to the error output, and answered by
    // messageBoxes_.
    env.insert("QT_LOGGING_RULES", "kxw.messages.debug=true");
    // This pattern prefixes each traced message box with its category, so its lines start with
    // kMessagesMark and can be told apart from other error output.
    env.insert("QT_MESSAGE_PATTERN", "%{category}: %{message}");
    env.insert("QT_FORCE_STDERR_LOGGING", "1");
    // The browser engine keeps some allocations until the process ends.
    const fs::path suppressions = root_ / "lsan_suppressions.txt";
    kxw::test::WriteFile(suppressions, __lsan_default_suppressions());
    env.insert("LSAN_OPTIONS", QString::fromStdString("suppressions=" + suppressions.string()));
    host_.setProcessEnvironment(env);
    // Standard output passes through to the test's own, while the error output goes to errors_ so
    // that Logged can search it.
    host_.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    host_.setStandardErrorFile(QString::fromStdString(errors_));
    // With --quit-on-end the host exits by itself once downloading ends, and HostEnded waits for
    // that exit.
    host_.start(HOST_PROGRAM, {"--log", QString::fromStdString(log_), "--quit-on-end",
                               QString::fromStdString(url)});
    ASSERT_TRUE(host_.waitForStarted());
  }

  std::string StandInHost() const { return "127.0.0.1:" + std::to_string(standin_.port()); }

  // Each call waits at most 50 ms so that WaitUntil can poll it; the NotRunning check also covers
  // a host that has already ended.
  bool HostEnded() { return host_.waitForFinished(50) || host_.state() == QProcess::NotRunning; }

  // MyData/<title>/<date>: the first date folder under the first title folder, or an empty string
  // when there is none.
  std::string PageFolder() const {
    for (const auto& title : fs::directory_iterator(install_ + "/MyData"))
      for (const auto& date : fs::directory_iterator(title.path())) return date.path().string();
    return {};
  }

  void TearDown() override {
    // A host still running after a failed wait is killed, so that the next case starts without it.
    if (host_.state() != QProcess::NotRunning) {
      host_.kill();
      host_.waitForFinished();
    }
    // The rest of the host's error output (a sanitizer's report) goes on to the test's.
    for (const std::string& line : Lines(errors_))
      if (!line.starts_with(kMessagesMark)) std::cerr << line << '\n';
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  HttpServer standin_;
  std::string install_, placeholder_, log_, openLog_;
  fs::path root_;
  std::string errors_;  // the host's error output
  win::test::MessageBoxAnswers messageBoxes_;
  QProcess host_;
};

TEST_F(FetchwellHost, ThreePdfLinksGiveThreeFilesAPackTheReaderOpensEarlyAndTheEvents) {
  HttpServer site, third;
  ServePage(site, third);
  third.SetThrottle(16);  // the third file is held back until the reader has opened the pack
  StartHost(site.Url("/page.htm"));

  // The first open must come while the third file is still throttled.
  ASSERT_TRUE(
      kxw::test::WaitUntil([&] { return !Lines(openLog_).empty(); }, std::chrono::seconds(120)));
  const auto opened = Lines(openLog_);
  const std::string folder = PageFolder();
  // The pack opened ready, with three pages but only two .lid markers, and the third marker was
  // still absent: the reader got the pack before the last download ended.
  EXPECT_EQ(opened[0], "OPEN " + folder + "/Index.KXW ready=1 type=221 pages=3 markers=2");
  EXPECT_FALSE(fs::exists(folder + "/003_03.pdf.lid"));
  // Lifting the throttle lets the third download finish and the host quit.
  third.SetThrottle(0);
  ASSERT_TRUE(kxw::test::WaitUntil([&] { return HostEnded(); }, std::chrono::seconds(120)));
  EXPECT_EQ(host_.exitCode(), 0);

  // The title folder is the page title with its space removed: "晨报 2026年12月13日" gives
  // "晨报2026年12月13日".
  EXPECT_EQ(fs::path(folder).parent_path().filename(), "晨报2026年12月13日");
  // Each file is saved as its three-digit position, "_" and the link's file name, so 01.pdf, the
  // first link, becomes 001_01.pdf.
  for (const char* name : {"001_01.pdf", "002_02.pdf", "003_03.pdf"}) {
    EXPECT_EQ(ReadFile(folder + "/" + name), placeholder_) << name;
    EXPECT_EQ(ReadFile(folder + "/" + name + ".lid"), "down end id file\r\n") << name;
  }
  EXPECT_EQ(Logged(log_, "EVENT "),
            (std::vector<std::string>{"OnAllLinks 4", "OnAllDownLinks 2", "OnStartDownMin 0",
                                      "OnDownEndCloseIE 0", "OnDownFileEnd 0", "OnDestroy 0"}));
  // The host marker files appear in this order.
  EXPECT_EQ(Logged(log_, "MARKER "), (std::vector<std::string>{"Max", "Min", "Cls"}));
  // Only one open happened: the pack is not opened again when the last file arrives.
  EXPECT_EQ(Lines(openLog_).size(), 1u);
  EXPECT_TRUE(Logged(errors_, kMessagesMark).empty());
  // The hand-over file is removed by the end of the run.
  EXPECT_FALSE(fs::exists(win::TempDir() + "/QZRYbhx.INI"));
}

TEST_F(FetchwellHost, ALinkThatNeverFinishesIsSkippedAndItsPlaceholderIsShown) {
  // A limit of 5 is one that the third file, throttled to 1, cannot meet.
  EXPECT_TRUE(kxw::WriteProfileString(install_ + "/HxDown.INI", "MAIN", "DownMaxS", "5"));
  HttpServer site, third;
  ServePage(site, third);
  third.SetThrottle(1);  // never finishes within the limit
  StartHost(site.Url("/page.htm"));
  ASSERT_TRUE(kxw::test::WaitUntil([&] { return HostEnded(); }, std::chrono::seconds(120)));
  // OnDownFileEnd stays fifth, as in a full run, so skipping a link does not change the event
  // order.
  EXPECT_EQ(Logged(log_, "EVENT ").at(4), "OnDownFileEnd 0");

  const std::string folder = PageFolder();
  // The unfinished file holds the placeholder and still has its marker, as if it had finished.
  EXPECT_EQ(ReadFile(folder + "/003_03.pdf"), placeholder_);
  EXPECT_TRUE(fs::exists(folder + "/003_03.pdf.lid"));

  // The reader shows the placeholder as the third page.
  CPagrinDoc document((root_ / "reader").string());
  fs::create_directories(root_ / "reader");
  ASSERT_TRUE(document.LoadDocument(folder + "/Index.KXW"));
  // Page index 2 is the third page, the one that was skipped.
  EXPECT_EQ(document.GetPageFilePath(2), folder + "/003_03.pdf");
  // The page data as the reader hands it to its page source: the page file's path.
  struct PageFileSource : pagrin::PageDataSource {
    std::string path;
    std::optional<pagrin::PageSourceData> ReadPageData(int) const override {
      // The path's bytes are handed over as the page data, with nothing in the second part.
      return pagrin::PageSourceData{{path.begin(), path.end()}, {}};
    }
  } source;
  source.path = document.GetPageFilePath(2);
  pagrin::PageSlot slot;
  slot.pageIndex = 2;
  // 221 is the page type that the open log reports for this pack.
  slot.pageType = 221;
  std::mutex pdfLock;
  ASSERT_EQ(slot.Open(source, pdfLock), pagrin::PageOutcome::kOk);
  const pagrin::PageImage page = slot.Render(QRect(0, 0, 420, 594), QSize(420, 594));
  ASSERT_FALSE(page.image.isNull());
  int dark = 0;
  const QImage& image = page.image.image();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 160;
  EXPECT_GT(dark, 200);  // the notice's text
}

// A "%" that starts no escape is part of the name: such links are listed, downloaded and saved
// under the names the site gives them; real escapes beside them still decode (GBK here).
TEST_F(FetchwellHost, LinksWithAPercentThatIsNoEscapeAreListedAndSavedUnderTheirNames) {
  HttpServer site;
  const struct {
    const char* path;
    const char* saved;
  } files[] = {{"/files/50%.pdf", "001_50%.pdf"},
               {"/files/a%zzb.pdf", "002_a%zzb.pdf"},
               {"/files/c%4.pdf", "003_c%4.pdf"},
               {"/files/%B1%A8%D6%BD%.pdf", "004_报纸%.pdf"}};
  std::string links;
  for (const auto& file : files) {
    site.AddBody(file.path, placeholder_, "application/pdf");
    // file.path + 1 drops the leading "/", so each link is relative to page.htm.
    links += std::string("<a href=\"") + (file.path + 1) + "\">版</a> ";
  }
  site.AddBody("/page.htm",
               "<html><head><meta charset=utf-8><title>晨报</title></head><body>" + links +
                   "<a href=\"index.htm\">目录</a></body></html>",
               "text/html; charset=utf-8");
  StartHost(site.Url("/page.htm"));
  ASSERT_TRUE(kxw::test::WaitUntil([&] { return HostEnded(); }, std::chrono::seconds(120)));
  EXPECT_EQ(host_.exitCode(), 0);
  // Five links: four PDFs and index.htm.
  EXPECT_EQ(Logged(log_, "EVENT ").at(0), "OnAllLinks 5");
  EXPECT_EQ(Logged(log_, "EVENT ").at(1), "OnAllDownLinks 3");
  const std::string folder = PageFolder();
  for (const auto& file : files)
    EXPECT_EQ(ReadFile(folder + "/" + file.saved), placeholder_) << file.saved;
  EXPECT_TRUE(Logged(errors_, kMessagesMark).empty());
}

// The link record of OnAllLinks of a page, once the stand-in of the browser has read it.
std::string FetchwellHostRecord(const std::string& log) {
  const auto records = Logged(log, "RECORD ");
  // The first RECORD line's text, or an empty string until the host has logged one.
  return records.empty() ? std::string() : records.front();
}

TEST_F(FetchwellHost, AUtf8PageDeclaredTheHtml5WayKeepsItsTitleAndTexts) {
  HttpServer site, third;
  ServePage(site, third);
  site.AddBody("/three.htm",
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>三个文件</title></head>"
               "<body><a href=\"p/01.pdf\">第一版</a> <a href=\"p/02.pdf\">第二版</a> <a href=\"" +
                   third.Url("/p/03.pdf") + "\">第三版</a></body></html>",
               "text/html");  // no charset from the server
  StartHost(site.Url("/three.htm"));
  ASSERT_TRUE(kxw::test::WaitUntil([&] { return HostEnded(); }, std::chrono::seconds(120)));
  EXPECT_NE(FetchwellHostRecord(log_).find("#*#三个文件*Q#Z#R*"), std::string::npos);
  EXPECT_NE(FetchwellHostRecord(log_).find("/p/02.pdf##第二版;"), std::string::npos);
  // The title folder is named after the title taken from this page.
  EXPECT_EQ(fs::path(PageFolder()).parent_path().filename(), "三个文件");
}

TEST_F(FetchwellHost, TextsOverSeveralLinesFoldToOneLine) {
  HttpServer site;
  site.AddBody("/lines.htm",
               "<html><head><meta charset=utf-8><title>晨报\n  第一版</title></head><body>"
               "<a href=\"p/01.htm\">\n  要闻\r\n\t<b>头条</b>\n</a>"
               "<a href=\"p/02.htm\">二<br>版</a></body></html>",
               "text/html; charset=utf-8");
  StartHost(site.Url("/lines.htm"));
  // The wait also ends when the host ends, so a host that fails early does not use up the whole
  // wait.
  ASSERT_TRUE(kxw::test::WaitUntil(
      [&] { return !FetchwellHostRecord(log_).empty() || HostEnded(); }, std::chrono::seconds(60)));
  EXPECT_TRUE(Logged(log_, "ERROR ").empty());
  const std::string record = FetchwellHostRecord(log_);
  // Line breaks and runs of blanks fold to one space ("晨报\n  第一版" gives "晨报 第一版"), and a <br> also
  // becomes one space ("二<br>版" gives "二 版").
  EXPECT_NE(record.find("#*#晨报 第一版*Q#Z#R*"), std::string::npos) << record;
  EXPECT_NE(record.find("/p/01.htm##要闻 头条;"), std::string::npos) << record;
  EXPECT_NE(record.find("/p/02.htm##二 版;"), std::string::npos) << record;
}

TEST_F(FetchwellHost, AddressesTravelPercentEncoded) {
  HttpServer site;
  site.AddBody("/world.htm",
               "<html><head><meta charset=utf-8><title>世界</title></head><body>"
               "<a href=\"p/mañana.pdf\">明天</a> <a href=\"p/\xF0\x9F\x98\x80.pdf\">笑</a> "
               "<a href=\"p/q.pdf?a=1&amp;b=2\">问</a></body></html>",
               "text/html; charset=utf-8");
  StartHost(site.Url("/world.htm"));
  ASSERT_TRUE(kxw::test::WaitUntil(
      [&] { return !FetchwellHostRecord(log_).empty() || HostEnded(); }, std::chrono::seconds(60)));
  EXPECT_EQ(Logged(log_, "EVENT ").at(0), "OnAllLinks 3");
  const std::string record = FetchwellHostRecord(log_);
  // Non-ASCII path characters travel as %XX escapes of their UTF-8 bytes ("mañana" as
  // "ma%C3%B1ana"), while the &amp; in the href arrives as a plain "&".
  for (const std::string& link :
       {site.Url("/p/ma%C3%B1ana.pdf##明天;"), site.Url("/p/%F0%9F%98%80.pdf##笑;"),
        site.Url("/p/q.pdf?a=1&b=2##问;")})
    EXPECT_NE(record.find(link), std::string::npos) << link << "\n" << record;
}

TEST_F(FetchwellHost, APageOfThousandsOfLinksIsHandedOverWhole) {
  constexpr int kLinks = 3000;
  std::string body = "<html><head><meta charset=utf-8><title>目录</title></head><body>";
  for (int i = 0; i < kLinks; ++i)
    body += "<a href=\"p/" + std::to_string(i) + ".htm\">第" + std::to_string(i) + "页</a>\n";
  HttpServer site;
  site.AddBody("/many.htm", body + "</body></html>", "text/html; charset=utf-8");
  StartHost(site.Url("/many.htm"));
  // Reading and handing over the page takes a moment, not minutes.
  ASSERT_TRUE(kxw::test::WaitUntil(
      [&] { return !FetchwellHostRecord(log_).empty() || HostEnded(); }, std::chrono::seconds(30)));
  // All 3000 links are counted, and the record runs from the first link to the last, which is
  // followed directly by the closing frame.
  EXPECT_EQ(Logged(log_, "EVENT ").at(0), "OnAllLinks " + std::to_string(kLinks));
  const std::string record = FetchwellHostRecord(log_);
  EXPECT_NE(record.find(site.Url("/p/0.htm##第0页;")), std::string::npos);
  EXPECT_NE(record.find(site.Url("/p/2999.htm##第2999页;*Q#Z#R*")), std::string::npos);
}

TEST_F(FetchwellHost, APageOfOneLinkIsAnalysedByTheStandInDownloadedAndItsLinksShared) {
  const std::string ini = install_ + "/HxDown.INI";
  // The user's choices: the analysis for pages of few links, and sharing the links.
  EXPECT_TRUE(kxw::WriteProfileString(ini, "MAIN", "No1To2AutoZZ", "1"));
  EXPECT_TRUE(kxw::WriteProfileString(ini, "MAIN", "UpModi", "1"));
  standin_.AddBody("/p/01.pdf", placeholder_, "application/pdf");
  const std::string page = standin_.Url("/evening/page.htm");
  standin_.AddBody("/evening/page.htm",
                   "<html><head><meta charset=\"utf-8\"><title>晚报</title></head><body>"
                   "<a href=\"../p/01.pdf\">头版</a></body></html>",
                   "text/html; charset=utf-8");
  StartHost(page);
  ASSERT_TRUE(kxw::test::WaitUntil([&] { return HostEnded(); }, std::chrono::seconds(120)));
  EXPECT_EQ(host_.exitCode(), 0);

  std::vector<std::string> posted;
  for (const auto& request : standin_.Requests())
    if (request.method == "POST") posted.push_back(request.Path());
  // Exactly two POSTs were made: the analysis request first, then the link sharing.
  EXPECT_EQ(posted, (std::vector<std::string>{kxw::service::kPageAnalysisPath,
                                              kxw::service::kLinkSharingPath}));
  const std::string folder = PageFolder();
  EXPECT_EQ(ReadFile(folder + "/001_01.pdf"), placeholder_);
  EXPECT_EQ(ReadFile(folder + "/001_01.pdf.lid"), "down end id file\r\n");
  EXPECT_EQ(Logged(log_, "EVENT "),
            (std::vector<std::string>{"OnAllLinks 1", "OnAllDownLinks 0", "OnStartDownMin 0",
                                      "OnDownEndCloseIE 0", "OnDownFileEnd 0", "OnDestroy 0"}));
  // The stand-in kept the shared record.
  kxw::test::HttpRequest read;
  read.method = "GET";
  read.target = kxw::service::kSharedRecordsPath;
  // The stored record is read by calling the route's handler directly with a GET; its body is GBK.
  const std::string shared =
      kxw::FromGbk(standin_.HandlerOf(kxw::service::kSharedRecordsPath)(read).body);
  EXPECT_EQ(shared, "共享链接数据*Q#Z#R*" + page + "#*#http://" + StandInHost() + "#*#晚报*Q#Z#R*" +
                        standin_.Url("/p/01.pdf") + "##头版;*Q#Z#R*\r\n");
}

TEST(FetchwellInstall, TheServiceAddressesShipOnThePlaceholderHost) {
  const std::string tree = kxw::test::MakeTempFolder("fetchwell-tree-").string();
  // QZVPAGEHOST is the host in the shipped addresses.
  ASSERT_EQ(fetchwell::WriteInstallFiles(tree, "QZVPAGEHOST"), "");
  const std::string ini = tree + "/HxDown.INI";
  EXPECT_EQ(kxw::ReadProfileString(ini, "MAIN", "QZRHxSendUrl", ""),
            std::string("http://QZVPAGEHOST") + kxw::service::kPageAnalysisPath);
  EXPECT_EQ(kxw::ReadProfileString(ini, "MAIN", "UpModiSendUrl", ""),
            std::string("http://QZVPAGEHOST") + kxw::service::kLinkSharingPath);
  // A tree of an earlier install, which shipped them empty, gets them too; its settings stay.
  EXPECT_TRUE(kxw::WriteProfileString(ini, "MAIN", "QZRHxSendUrl", ""));
  EXPECT_TRUE(kxw::WriteProfileString(ini, "MAIN", "DownThread", "4"));
  // A second write with another host fills only the empty QZRHxSendUrl: UpModiSendUrl keeps its
  // first value, and DownThread stays 4.
  ASSERT_EQ(fetchwell::WriteInstallFiles(tree, "127.0.0.1:8626"), "");
  EXPECT_EQ(kxw::ReadProfileString(ini, "MAIN", "QZRHxSendUrl", ""),
            std::string("http://127.0.0.1:8626") + kxw::service::kPageAnalysisPath);
  EXPECT_EQ(kxw::ReadProfileString(ini, "MAIN", "UpModiSendUrl", ""),
            std::string("http://QZVPAGEHOST") + kxw::service::kLinkSharingPath);
  EXPECT_EQ(kxw::ReadProfileString(ini, "MAIN", "DownThread", ""), "4");
  fs::remove_all(tree);
}

}  // namespace
