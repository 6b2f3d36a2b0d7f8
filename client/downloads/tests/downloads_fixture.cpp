/*
 * Builds each download-centre test's world: a temporary install with its subfolders, a fresh
 * data.mdb and the records. It also registers the Swarmlet library and builds a DownloadCore whose
 * hooks record reader starts and failed tasks and call the test's resumption. A local server
 * serves the folder "served". StartCentre waits until both timers have stopped before a test uses
 * the core.
 */
#include "client/downloads/tests/downloads_fixture.h"

#include <QTest>

#include <filesystem>

#include "install/client_databases.h"
#include "platform/com/com.h"

namespace harrowen::test {

void DownloadsTest::SetUp() {
  namespace fs = std::filesystem;
  for (const char* name : {"TBINI", "TBZZ", "TBZZSD", "MyData"})
    fs::create_directory(folder_ / name);
  setup_.InstallDir = Install();
  setup_.DownloadDir = DownloadDir();
  setup_.SettingsFile = Install() + "/System/SysData.dat";
  ASSERT_EQ(install::CreateDataDb(Install() + "/data.mdb"), "");
  ASSERT_TRUE(data_.Open(Install() + "/data.mdb"));
  records_ = std::make_unique<DownloadRecords>(data_);
  // Registration comes before the core is built, and the next assertion checks that the core got
  // its control.
  ASSERT_EQ(com::RegisterLibrary(SWARMLET_LIBRARY), com::S_OK);
  core_ = std::make_unique<DownloadCore>(setup_, *records_, notices_, shown_);
  ASSERT_NE(core_->Control(), nullptr);
  core_->SetHooks({[this](const std::string& path) { readerStarts_.push_back(path); },
                   [this](const std::string& document, const std::string& title) {
                     failedTasks_.emplace_back(document, title);
                   },
                   [this] { return resumption_(); }});
  server_.ServeFolder(folder_ / "served");
}

void DownloadsTest::TearDown() {
  // The core goes before the server stops.
  core_.reset();
  server_.Stop();
}

void DownloadsTest::StartCentre(int counterAfterSetUp) {
  core_->InitDownloadCentre("", "3");
  core_->SetupTaskGrid();
  ASSERT_TRUE(RunUntil([this] { return !core_->Timer1.isActive() && !core_->Timer2.isActive(); }));
  // A negative value keeps the counter that set-up left. Tests pass 0, 3 or 1000 to choose whether
  // start notices, which need the counter past 2, can fire.
  if (counterAfterSetUp >= 0) core_->ReportCounter = counterAfterSetUp;
}

}  // namespace harrowen::test
