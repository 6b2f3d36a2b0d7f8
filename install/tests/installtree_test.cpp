// The install step on a tree whose path holds blanks, with the staged reader in it: the
// tree's place and the pack type in the registry store, and a pack opened through the
// desktop's file association starting the reader on it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <set>

#include "client/base/service_addresses.h"
#include "common/codepage.h"
#include "common/pack_reader.h"
#include "common/profile.h"
#include "install/sample_pack.h"
#include "platform/adctl/ad_config.h"
#include "platform/com/com.h"
#include "platform/db/database.h"
#include "platform/win/file_types.h"
#include "platform/win/process_start.h"
#include "platform/win/registry.h"
#include "platform/win/tests/child_processes.h"
#include "platform/win/tests/message_box_answers.h"
#include "platform/win/window_ops.h"
#include "service/http_server.h"
#include "service/service_routes.h"
#include "service/standin_control.h"
#include "tests/support/desktop_browser.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using kxw::test::WaitUntil;
using win::Hive;
using win::Registry;

class InstallTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "Reader");
    fs::copy_file(kxw::test::StageDir() / "Reader" / "Pagrin", root_ / "Reader" / "Pagrin");
    // As the install step does: the controls are registered before the tree is prepared.
    fs::copy_file(kxw::test::StageDir() / "Listrel.so", root_ / "Listrel.so");
    ASSERT_EQ(com::RegisterLibrary((root_ / "Listrel.so").string()), com::S_OK);
  }
  int RunInstallTree() {
    int exitCode = -1;
    EXPECT_TRUE(win::StartProcess((kxw::test::StageDir() / "System" / "installtree").string(),
                                  {root_.string()}, true, &exitCode));
    return exitCode;
  }

  kxw::test::TempFolder folder_;
  fs::path root_ = folder_ / "My Programs" / "Tessaly 看报";
};

TEST_F(InstallTreeTest, RecordsTheTreeAndThePackTypeAgainAndAgain) {
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(RunInstallTree(), 0);
    EXPECT_EQ(Registry::ReadText(Hive::LocalMachine, "SOFTWARE\\KXWSoft"), root_.string());
    EXPECT_EQ(Registry::ReadText(Hive::ClassesRoot, ".KXW"), "KXW.Doc");
    EXPECT_EQ(win::OpenCommandFor("/a b/晨报.KXW"),
              (std::vector<std::string>{(root_ / "Reader" / "Pagrin").string(), "/a b/晨报.KXW"}));
    const std::string list = ReadFile(fs::path(getenv("XDG_CONFIG_HOME")) / "mimeapps.list");
    EXPECT_EQ(list,
              "[Default Applications]\napplication/x-kxw=kxw.doc.desktop\n"
              "application/x-kxg=kxwdownfile.desktop\n");
  }
}

TEST_F(InstallTreeTest, WritesASampleIssueTheReaderCanOpen) {
  ASSERT_EQ(RunInstallTree(), 0);
  const fs::path sample = root_ / "MyData" / install::kSamplePackName;
  kxw::PackError error;
  auto pack = kxw::PackReader::Open(sample.string(), &error);
  ASSERT_TRUE(pack) << static_cast<int>(error);
  EXPECT_EQ(pack->header().documentType, kxw::kDjvuInPack);
  ASSERT_EQ(pack->entries().size(), 4u);
  auto page = pack->ReadPage(3);
  ASSERT_TRUE(page);
  EXPECT_EQ(std::string(page->begin(), page->begin() + 8), "AT&TFORM");  // a DjVu page

  // A second run leaves the existing sample alone.
  const auto written = fs::last_write_time(sample);
  ASSERT_EQ(RunInstallTree(), 0);
  EXPECT_EQ(fs::last_write_time(sample), written);
}

// The reader's panels have their ini files where SetRead.ini's defaults name them, and each
// ini file names a page that is there and shows the open issue's names.
TEST_F(InstallTreeTest, ShipsThePagesOfTheReadersPanels) {
  ASSERT_EQ(RunInstallTree(), 0);
  for (const char* ini : {"FirstConfig.ini", "TopConfig.ini", "CutConfig.ini", "SetConfig.ini"}) {
    const fs::path path = root_ / "Reader" / ini;
    ASSERT_TRUE(fs::is_regular_file(path)) << ini;
    const adctl::AdConfig config = adctl::LoadAdConfig(path.string());
    EXPECT_TRUE(fs::is_regular_file(config.pageFile)) << ini << ": " << config.pageFile;
    EXPECT_FALSE(adctl::LoadPageText(config.pageFile).empty()) << ini;
    EXPECT_EQ(config.display, 1) << ini;
  }
  const std::string wait = adctl::LoadPageText(
      adctl::LoadAdConfig((root_ / "Reader" / "FirstConfig.ini").string()).pageFile);
  EXPECT_NE(wait.find("%BN%"), std::string::npos);
  EXPECT_NE(wait.find("%BD%"), std::string::npos);

  // Another install over the tree: the settings the user changed stay, and a page an
  // earlier install wrote is brought up to date.
  const fs::path page = root_ / "Reader" / "Panels" / "FirstPage.htm";
  const std::string current = ReadFile(page);
  kxw::test::WriteFile(root_ / "Reader" / "TopConfig.ini", "[MAIN]\r\nDisp=0\r\n");
  kxw::test::WriteFile(
      page, kxw::ToGbk("<html><p>刊物正在下载，已下载的版面将马上为您打开。</p></html>"));
  ASSERT_EQ(RunInstallTree(), 0);
  EXPECT_EQ(ReadFile(root_ / "Reader" / "TopConfig.ini"), "[MAIN]\r\nDisp=0\r\n");
  EXPECT_EQ(ReadFile(page), current);
}

TEST_F(InstallTreeTest, PackOpenedFromTheDesktopStartsTheReaderOnIt) {
  if (win::FindProgram("gio").empty()) GTEST_SKIP() << "gio is not installed";
  win::test::MessageBoxAnswers messageBoxes;  // the reader's word on a pack it cannot read
  ASSERT_EQ(RunInstallTree(), 0);
  const fs::path pack = folder_ / "my papers" / "晨报 2011-02-13A01.KXW";
  fs::create_directories(pack.parent_path());
  kxw::test::WriteFile(pack, "pack");

  int exitCode = -1;
  ASSERT_TRUE(win::StartProcess("gio", {"open", pack.string()}, true, &exitCode));
  EXPECT_EQ(exitCode, 0);
  // The reader opened it: it is the first of its recent files.
  const auto recent = [] {
    return Registry::ReadText(Hive::CurrentUser,
                              "Software\\应用程序向导生成的本地应用程序\\Tessaly\\Recent File List",
                              "File1");
  };
  EXPECT_TRUE(WaitUntil([&] { return recent().has_value(); }));
  EXPECT_EQ(recent(), pack.string());
  // The reader runs; close it.
  EXPECT_TRUE(WaitUntil([] { return win::FindWindowsByTitle("Tessaly 阅读器", false); }));
  win::FindWindowsByTitle("Tessaly 阅读器", true);
  EXPECT_TRUE(WaitUntil([] { return !win::FindWindowsByTitle("Tessaly 阅读器", false); }));
}

// A digital edition (".KXH") opened from the desktop opens in the desktop's web browser, as an
// HTML document, whatever its first bytes look like.
TEST_F(InstallTreeTest, EditionOpenedFromTheDesktopOpensInTheWebBrowser) {
  if (win::FindProgram("gio").empty()) GTEST_SKIP() << "gio is not installed";
  const fs::path trace = folder_ / "browser";
  kxw::test::InstallDesktopWebBrowser(trace);
  ASSERT_EQ(RunInstallTree(), 0);
  const fs::path edition = folder_ / "my papers" / "南方晨报电子版2026-12-14E20261214A01.KXH";
  fs::create_directories(edition.parent_path());
  kxw::test::WriteFile(edition, "南方晨报电子版 <p>2026-12-14</p>");
  int exitCode = -1;
  ASSERT_TRUE(win::StartProcess("gio", {"open", edition.string()}, true, &exitCode));
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(WaitUntil([&] { return !ReadFile(trace).empty(); }));
  EXPECT_NE(ReadFile(trace).find(edition.filename().string()), std::string::npos)
      << ReadFile(trace);
}

// A tree pointed at a service: every address that the install writes into the databases and
// the ini and dat files (with the placeholder hosts as the first run's server line replaces
// them) is the service's, and the service answers each (a post-only route with 405), the
// tray's home page too.
TEST_F(InstallTreeTest, EveryAddressTheTreeNamesIsAnsweredByTheService) {
  kxw::service::HttpServer service;
  kxw::service::RegisterServiceRoutes(service, folder_.path(), "");
  const std::string base = service.Url("");
  setenv("KXW_SERVICE_URL", base.c_str(), 1);
  const int exitCode = RunInstallTree();
  unsetenv("KXW_SERVICE_URL");
  ASSERT_EQ(exitCode, 0);

  const std::string settings = (root_ / "System" / "Service.ini").string();
  const std::pair<std::string, std::string> lines[] = {
      {harrowen::kPlaceholderPageHost,
       kxw::ReadProfileString(settings, "MAIN", "LinePageHost", "")},
      {harrowen::kPlaceholderLoginHost,
       kxw::ReadProfileString(settings, "MAIN", "LineLoginHost", "")}};
  std::set<std::string> addresses = {harrowen::HomePageAddress(root_.string())};
  auto collect = [&](std::string text) {
    for (const auto& [placeholder, host] : lines)
      for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder))
        text.replace(at, placeholder.size(), host);
    static const std::regex kAddress(R"(https?://[^\s"'<>#]+)");
    for (std::sregex_iterator it(text.begin(), text.end(), kAddress), end; it != end; ++it)
      addresses.insert(it->str());
  };
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    std::string extension = entry.path().extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".ini" || extension == ".dat") collect(ReadFile(entry.path()));
    if (extension != ".mdb") continue;
    db::Connection connection;
    ASSERT_TRUE(connection.Open(entry.path().string())) << entry.path();
    db::Query tables;
    ASSERT_TRUE(tables.Open(connection, "SELECT name FROM sqlite_master WHERE type = 'table'"));
    for (; !tables.Eof(); tables.Next()) {
      const std::string table = tables.FieldText("name");
      db::Query columns, rows;
      ASSERT_TRUE(columns.Open(connection, "SELECT name FROM pragma_table_info(?)", {table}));
      ASSERT_TRUE(rows.Open(connection, "SELECT * FROM \"" + table + "\""));
      for (; !rows.Eof(); rows.Next())
        for (columns.First(); !columns.Eof(); columns.Next())
          collect(rows.FieldText(columns.FieldText("name")));
    }
  }
  ASSERT_GT(addresses.size(), 10u);
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    EXPECT_EQ(address.rfind(base, 0), 0u);
    // A route that takes only posts (the page analysis, the links' save) answers 405.
    const long status = kxw::service::AskStandIn(address, "").status;
    EXPECT_TRUE(status == 200 || status == 405) << status;
  }
}

}  // namespace
