/*
 * Sets up the shared test harness. EventRecorder logs each event's name and count, and keeps the
 * record string of the two link events. OwnFolders points KXW_INSTALL_DIR and KXW_TEMP_DIR at
 * fresh folders and restores the earlier values when it is destroyed. LogicFixture builds on those
 * folders: it registers both libraries, writes HxDown.INI with one PDF file type and its
 * placeholder, subscribes the recorder and answers every message box. HandOver writes the file
 * that the HxDownLogic created by Make reads. logic_ exists only after Make, so StopQueueTimers,
 * Row and RowFile need Make first.
 */
#include "fetchwell/tests/logic_harness.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <filesystem>

#include "common/codepage.h"
#include "common/profile.h"
#include "platform/win/message_box.h"
#include "platform/win/user_paths.h"
#include "tests/support/message_answerer.h"
#include "tests/support/test_folder.h"

namespace fetchwell::test {

void EventRecorder::OnAllLinks(const std::string& r, const std::string&, const std::string&,
                               std::int32_t n) {
  events.push_back("OnAllLinks " + std::to_string(n));
  records.push_back(r);
}
void EventRecorder::OnAllDownLinks(const std::string& r, const std::string&, const std::string&,
                                   std::int32_t n) {
  events.push_back("OnAllDownLinks " + std::to_string(n));
  records.push_back(r);
}
void EventRecorder::OnDownFileEnd(const std::string&, std::int32_t) {
  events.push_back("OnDownFileEnd");
}
void EventRecorder::OnDownEndCloseIE(const std::string&, std::int32_t) {
  events.push_back("OnDownEndCloseIE");
}
void EventRecorder::OnStartDownMin(const std::string&, std::int32_t) {
  events.push_back("OnStartDownMin");
}
void EventRecorder::OnDestroy() { events.push_back("OnDestroy"); }

namespace {

std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable reads as empty, so restoring it later unsets it again.
  return value ? value : "";
}

void SetEnv(const char* name, const std::string& value) {
  // An empty value unsets the variable instead of setting it empty, which restores a variable that
  // was unset before.
  if (value.empty())
    unsetenv(name);
  else
    setenv(name, value.c_str(), 1);
}

}  // namespace

// The originals are read in the initializer list, before the body overrides them.
OwnFolders::OwnFolders()
    : savedInstall_(EnvText("KXW_INSTALL_DIR")), savedTemp_(EnvText("KXW_TEMP_DIR")) {
  for (const char* name : {"install", "temp"}) {
    std::filesystem::create_directories(root_ / name);
    std::filesystem::permissions(root_ / name, std::filesystem::perms::owner_all);
  }
  SetEnv("KXW_INSTALL_DIR", (root_ / "install").string());
  SetEnv("KXW_TEMP_DIR", (root_ / "temp").string());
}

OwnFolders::~OwnFolders() {
  SetEnv("KXW_INSTALL_DIR", savedInstall_);
  SetEnv("KXW_TEMP_DIR", savedTemp_);
}

LogicFixture::LogicFixture() {
  EXPECT_EQ(com::RegisterLibrary(SWARMLET_LIBRARY), com::S_OK);
  EXPECT_EQ(com::RegisterLibrary(LISTREL_LIBRARY), com::S_OK);
  // The OwnFolders base is built before this body runs, so the override already names the fresh
  // install folder.
  installDir = win::InstallDirOverride();
  handOverPath = win::TempDir() + "/" + kHandOverFileName;
  pageTextFile = win::TempDir() + "/page.txt";
  std::filesystem::create_directories(installDir + "/System");
  placeholder = installDir + "/System/skip.pdf";
  kxw::test::WriteFile(placeholder, "%PDF-1.4 placeholder page, long enough for a pack\n");
  Setting("ExtFileCount", "1");
  Setting("StartDownReader", "1");
  // Together with ExtFileCount 1, section ExtFile0 makes ".pdf" links the only type, with a
  // placeholder path relative to the install folder.
  EXPECT_TRUE(
      kxw::WriteProfileString(installDir + "/HxDown.INI", "ExtFile0", "UrlFileExt", ".pdf"));
  EXPECT_TRUE(kxw::WriteProfileString(installDir + "/HxDown.INI", "ExtFile0", "ExtImpFile",
                                      "\\System\\skip.pdf"));
  EXPECT_TRUE(
      kxw::WriteProfileString(installDir + "/HxDown.INI", "ExtFile0", "ReaderFileExt", "PDF"));
  events.Advise(&recorder);
  // Each text is recorded. With answerYes set, every box gets Yes; otherwise a Yes/No box gets No
  // and any other box gets Ok.
  win::test::SetMessageAnswerer([this](const win::Message& m) {
    messages.push_back(m.text);
    return answerYes ? win::MessageAnswer::kYes
                     : (m.buttons == win::MessageButtons::kYesNo ? win::MessageAnswer::kNo
                                                                 : win::MessageAnswer::kOk);
  });
}

LogicFixture::~LogicFixture() {
  // The work is destroyed before the answerer is cleared, so any message it shows meanwhile still
  // reaches this fixture.
  logic_.reset();
  win::test::SetMessageAnswerer({});
}

void LogicFixture::Setting(const std::string& key, const std::string& value) {
  EXPECT_TRUE(kxw::WriteProfileString(installDir + "/HxDown.INI", "MAIN", key, value));
}

void LogicFixture::HandOver(const std::vector<Link>& links, bool autoexec, const std::string& title,
                            const std::string& url) {
  // The page text is stored as GBK.
  kxw::test::WriteFile(pageTextFile, kxw::ToGbk("晨报 第一版\n要闻"));
  const std::string& f = handOverPath;
  EXPECT_TRUE(kxw::WriteProfileString(f, "MAIN", "LocalUrl", url));
  EXPECT_TRUE(kxw::WriteProfileString(f, "MAIN", "LocalTitle", title));
  EXPECT_TRUE(kxw::WriteProfileString(f, "MAIN", "SoureFile", pageTextFile));
  EXPECT_TRUE(kxw::WriteProfileString(f, "MAIN", "Autoexec", autoexec ? "1" : "0"));
  // Count is followed by one section per link, numbered from 0: three links give URL0 to URL2.
  EXPECT_TRUE(kxw::WriteProfileString(f, "MAIN", "Count", std::to_string(links.size())));
  for (std::size_t n = 0; n < links.size(); ++n) {
    EXPECT_TRUE(kxw::WriteProfileString(f, "URL" + std::to_string(n), "strUrl", links[n].url));
    EXPECT_TRUE(kxw::WriteProfileString(f, "URL" + std::to_string(n), "UrlName", links[n].name));
  }
}

HxDownLogic& LogicFixture::Make() {
  HxDownLogic::Environment environment{installDir, handOverPath, {}};
  // Unless desktopShell is set, opening a path only appends it to `opened`.
  if (!desktopShell)
    environment.openWithShell = [this](const std::string& path) { opened.push_back(path); };
  logic_ = std::make_unique<HxDownLogic>(std::move(environment), events);
  return *logic_;
}

void LogicFixture::StopQueueTimers() {
  // These are the scheduler, watchdog and pack timers.
  for (int n : {3, 4, 5}) logic_->timer(n).stop();
}

std::string LogicFixture::RowFile(std::size_t i) const {
  return logic_->downloadFolder() + "/" + Row(i).cells[kColFileName];
}

}  // namespace fetchwell::test
