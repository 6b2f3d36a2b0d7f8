// The data and program updates against the stand-in of the service, through a real Swarmlet
// control: archives installed whole and their updater started once, unsafe or wrongly-keyed
// archives installing nothing while the portal still starts, failed and silent downloads
// ending the wait.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/updates/update_archive.h"
#include "client/updates/update_flow.h"
#include "platform/com/com.h"
#include "platform/zip/tests/zip_writer.h"
#include "service/service_routes.h"
#include "swarmlet/swarmlet_interface.h"
#include "tests/support/run_until.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace harrowen {
namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;
using kxw::test::RunUntil;
using kxw::zip::test::HollowMember;
using kxw::zip::test::MemberSpec;
using kxw::zip::test::Snapshot;

// The archives' key. With no setting in System/Service.ini it equals what UpdateArchivePassword
// returns (ThePasswordIsASettingOfTheInstallTree checks this), so the archives made with it open
// in the flow.
constexpr char kPassword[] = "qpmzvbxtwnoHandlers()";

// An updater that notes each run in updater.log beside itself.
MemberSpec Updater(const std::string& name) {
  // A shell script kept as a regular executable file (mode 0100755). Each run appends "ran" to
  // updater.log in the script's own folder, so an UpdaterLog() of exactly "ran\n" shows exactly
  // one run.
  return {name, "#!/bin/sh\necho ran >> \"$(dirname \"$0\")/updater.log\"\n", 0100755};
}

// Each test gets a fresh temporary folder holding the install tree, the test server's files and an
// "outside" folder. A real Swarmlet control does the downloads, and the host callbacks count the
// portal and offline entries and collect the status texts.
class UpdateFlowTest : public ::testing::Test {
 protected:
  // System/old.ini holding "old" is the file the updates overwrite. outside_ starts empty, so a
  // member that escaped the install tree would show there. If the COM registration or the control
  // fails, the ASSERTs end the test here.
  void SetUp() override {
    fs::create_directories(install_ / "System");
    fs::create_directories(data_ / "up");
    fs::create_directories(outside_);
    kxw::test::WriteFile(install_ / "System" / "old.ini", "old");
    // The server serves data_, so an archive written to data_/up is reachable under the URL path
    // /up/.
    kxw::service::RegisterServiceRoutes(standin_, data_);
    ASSERT_EQ(com::RegisterLibrary(SWARMLET_LIBRARY), com::S_OK);
    object_ = com::CreateInstance(swarmlet::kControlClsid);
    control_ = com::As<_DSwarmlet>(object_.get());
    ASSERT_NE(control_, nullptr);
    // The control's own folder is install_/TBZZ, inside the tree that the snapshots compare.
    control_->InitP2P("", "", (install_ / "TBZZ").string(), "3");
  }
  // The flow was given control_, so it is destroyed before the control is exited and released. The
  // server stops last.
  void TearDown() override {
    flow_.reset();
    if (control_) control_->ExitP2P("", "");
    object_.reset();
    standin_.Stop();
  }
  // Replaces any earlier flow. The default limits serve most tests, while the silent-server test
  // passes tighter ones so that its wait ends within the test.
  void MakeFlow(UpdateWatchdogLimits limits = {}) {
    UpdateHost host;
    host.setStatus = [this](const std::string& text) { status_.push_back(text); };
    host.enterPortal = [this] { ++portal_; };
    host.enterOffline = [this] { ++offline_; };
    // Each test checks the install tree directly, so the data-update notice is ignored.
    host.dataUpdated = [](const std::string&, const std::string&) {};  // not watched here
    flow_ = std::make_unique<UpdateFlow>(control_, install_.string(), host, limits);
  }
  // Writes the zip into the server's folder and returns its URL. EXPECT rather than ASSERT lets a
  // test go on and report its other failures.
  std::string Archive(const std::string& name, const std::vector<MemberSpec>& members,
                      const std::string& password = kPassword) {
    EXPECT_TRUE(kxw::zip::test::WriteArchive((data_ / "up" / name).string(), members, password));
    return standin_.Url("/up/" + name);
  }
  // An empty text means that no updater ever ran in the install folder.
  std::string UpdaterLog() {
    const fs::path log = install_ / "updater.log";
    return fs::exists(log) ? ReadFile(log) : "";
  }
  // True once the flow reports that it is no longer running, which is how the program-update test
  // waits.
  bool WaitEnded() {
    return RunUntil([this] { return !flow_->Running(); });
  }

  // install_, data_ and outside_ are built from folder_, and members are initialised in
  // declaration order, so folder_ must stay declared first.
  kxw::test::TempFolder folder_;
  fs::path install_ = folder_ / "install";
  fs::path data_ = folder_ / "standin";
  fs::path outside_ = folder_ / "outside";
  kxw::service::HttpServer standin_;
  com::Object object_;
  _DSwarmlet* control_ = nullptr;
  std::unique_ptr<UpdateFlow> flow_;
  std::vector<std::string> status_;
  // How often the flow entered the portal or offline mode; each successful or refused data update
  // should enter the portal exactly once.
  int portal_ = 0, offline_ = 0;
};

// Overwrites a file, creates a folder member and a new file, and runs the updater once. The
// archive and the state file are gone afterwards, and only the first status text was ever set.
TEST_F(UpdateFlowTest, DataUpdateInstallsItsFilesStartsItsUpdaterOnceThenThePortal) {
  const std::string url = Archive("data.zip", {{"System/old.ini", "new data"},
                                               {"default/", "", 040755},
                                               {"default/pages.dat", "pages"},
                                               Updater(kDataUpdater)});
  MakeFlow();
  flow_->StartDataUpdate(url);
  // The status is set at once, but the portal waits for the download and the installation, so
  // right after the start portal_ is still 0.
  EXPECT_EQ(status_, std::vector<std::string>{kUpdatingData});
  EXPECT_EQ(portal_, 0);
  ASSERT_TRUE(RunUntil([this] { return portal_ == 1; }));
  EXPECT_EQ(ReadFile(install_ / "System" / "old.ini"), "new data");
  EXPECT_EQ(ReadFile(install_ / "default" / "pages.dat"), "pages");
  // The updater may start after the portal does, so the test waits for its log separately.
  ASSERT_TRUE(RunUntil([this] { return !UpdaterLog().empty(); }));
  EXPECT_EQ(UpdaterLog(), "ran\n");
  EXPECT_FALSE(fs::exists(install_ / kDataArchive));
  EXPECT_FALSE(fs::exists(install_ / kDataState));
  EXPECT_EQ(offline_, 0);
  EXPECT_EQ(status_.size(), 1u);
}

// Each bad archive also carries a good member and a valid updater. The unchanged snapshot
// therefore shows that extraction is all-or-nothing: old.ini keeps "old" and no updater runs, yet
// the portal still opens.
TEST_F(UpdateFlowTest, UnsafeOrWronglyKeyedArchivesInstallNothingAndThePortalStillStarts) {
  const std::string absolute = (outside_ / "x").string();
  const struct Case {
    const char* what;
    std::vector<MemberSpec> members;
    const char* password;
  } cases[] = {
      {"parent",
       {{"System/old.ini", "new data"}, Updater(kDataUpdater), {"../x", "evil"}},
       kPassword},
      {"absolute",
       {{"System/old.ini", "new data"}, Updater(kDataUpdater), {absolute, "evil"}},
       kPassword},
      {"link",
       {{"System/old.ini", "new data"},
        Updater(kDataUpdater),
        {"away", outside_.string(), 0120777}},
       kPassword},
      {"wrong password", {{"System/old.ini", "new data"}, Updater(kDataUpdater)}, "another"},
  };
  kxw::test::TraceRecorder trace("harrowen.updates");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh snapshot for each case, so that each case is compared with the tree it started from.
    const auto install = Snapshot(install_);
    const std::string url = Archive("bad.zip", c.members, c.password);
    // Each case needs a new flow and a zeroed count, because one flow enters the portal once.
    portal_ = 0;
    MakeFlow();
    flow_->StartDataUpdate(url);
    ASSERT_TRUE(RunUntil([this] { return portal_ == 1; }));
    EXPECT_EQ(Snapshot(install_), install);
    EXPECT_TRUE(fs::is_empty(outside_));
    // folder_/x is where "../x" would land relative to install_.
    EXPECT_FALSE(fs::exists(folder_ / "x"));
    EXPECT_EQ(offline_, 0);
  }
  EXPECT_EQ(UpdaterLog(), "");
  // The log must name both kinds of refusal: the unsafe member and the member that failed to
  // decrypt.
  EXPECT_TRUE(trace.Has({"was not extracted", "could write outside the folder"}));
  EXPECT_TRUE(trace.Has({"was not extracted", "did not decrypt"}));
}

// An archive made without the password: members flagged encrypted that store nothing, so
// that no encryption header is there to be checked. Whatever their names, it installs
// nothing and no updater runs.
TEST_F(UpdateFlowTest, MembersWithoutAnEncryptionHeaderInstallNothingAndThePortalStillStarts) {
  // Files with "old" that the hollow members would replace, so that any overwrite would show in
  // the snapshot.
  for (const char* name : {"PicData.mdb", "ReadTree.TXT", kDataUpdater})
    kxw::test::WriteFile(install_ / name, "old");
  ASSERT_TRUE(kxw::zip::test::WriteRawArchive(
      (data_ / "up" / "hollow.zip").string(),
      {HollowMember("PicData.mdb"), HollowMember("ReadTree.TXT"), HollowMember(kDataUpdater),
       HollowMember("System/old.ini", true)}));
  const auto install = Snapshot(install_);
  kxw::test::TraceRecorder trace("harrowen.updates");
  MakeFlow();
  flow_->StartDataUpdate(standin_.Url("/up/hollow.zip"));
  ASSERT_TRUE(RunUntil([this] { return portal_ == 1; }));
  EXPECT_EQ(Snapshot(install_), install);
  EXPECT_EQ(UpdaterLog(), "");
  EXPECT_EQ(offline_, 0);
  EXPECT_TRUE(trace.Has({"was not extracted", "no encryption header"}));
}

// Archives that hold no file the password opens: stored folders without any encryption (where
// the databases' journals and an issue's pack belong), folders beside files flagged encrypted
// but too small to prove the password (an empty one whose random header passed the one check
// byte, as one in about 128 made without the password does, and tiny ones), and a file that
// needs a folder where a database's journal belongs. None changes the install tree (an
// earlier update's note included), and no updater runs.
TEST_F(UpdateFlowTest, ArchivesWithoutAFileThatProvesThePasswordChangeNothing) {
  // Database files, the updater and the note of an earlier update, all holding "old data". The
  // parent folders are created first, because a name may include a folder.
  for (const char* name : {"data.mdb", "PicData.mdb", kDataUpdater, kDataUpdateNote}) {
    fs::create_directories((install_ / name).parent_path());
    kxw::test::WriteFile(install_ / name, "old data");
  }
  fs::create_directories(install_ / "MyData");
  // Folder members only, stored without a password (the empty key at 525). Their names are those
  // of database side files and an issue folder.
  const std::vector<MemberSpec> folders = {{"data.mdb-journal/", "", 040755},
                                           {"PicData.mdb-journal/", "", 040755},
                                           {"MyData/晨报A1.KXW/", "", 040755},
                                           {"data.mdb-wal/", "", 040755}};
  ASSERT_TRUE(kxw::zip::test::WriteArchive((data_ / "up" / "folders.zip").string(), folders, ""));
  // A journal folder beside a PicData.mdb member whose header passes the check against kPassword
  // but holds no data.
  ASSERT_TRUE(kxw::zip::test::WriteRawArchive(
      (data_ / "up" / "lucky.zip").string(),
      {{"data.mdb-journal/", "", false, 0, 0},
       {"PicData.mdb", kxw::zip::test::LuckyTraditionalHeader(kPassword, 0), false, 0, 0}}));
  // The same folders plus a one-byte encrypted file and an updater, all made with kPassword. A
  // single byte is too little to prove the key.
  std::vector<MemberSpec> tiny = folders;
  tiny.push_back({"PicData.mdb", "1"});
  tiny.push_back(Updater(kDataUpdater));
  const struct Case {
    const char* what;
    std::string url;
    const char* trace;
  } cases[] = {
      {"folders alone", standin_.Url("/up/folders.zip"), "holds no file"},
      {"an empty file whose header passed its check", standin_.Url("/up/lucky.zip"),
       "too little data to prove the password"},
      {"a file of one byte", Archive("tiny.zip", tiny), "too little data to prove the password"},
      {"a file in a journal's folder",
       Archive("journal.zip", {{"data.mdb-journal/x.txt", "evil data"}, Updater(kDataUpdater)}),
       "a folder named as a database's side file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto install = Snapshot(install_);
    // A recorder for each case, so that each reason is looked for only among that case's messages.
    kxw::test::TraceRecorder trace("harrowen.updates");
    portal_ = 0;
    MakeFlow();
    flow_->StartDataUpdate(c.url);
    ASSERT_TRUE(RunUntil([this] { return portal_ == 1; }));
    EXPECT_EQ(Snapshot(install_), install);
    // The reason logged for each case: the "holds no file" message or the texts of the extraction
    // errors kUnproven and kForbiddenFolder.
    EXPECT_TRUE(trace.Has(QString(c.trace)));
    EXPECT_EQ(offline_, 0);
  }
  EXPECT_EQ(UpdaterLog(), "");
}

// A missing archive (HTTP not found) sets a second status, enters offline mode instead of the
// portal, and logs the URL.
TEST_F(UpdateFlowTest, DataUpdateThatCannotBeDownloadedLeadsToOfflineMode) {
  kxw::test::TraceRecorder trace("harrowen.updates");
  MakeFlow();
  flow_->StartDataUpdate(standin_.Url("/up/none.zip"));
  ASSERT_TRUE(RunUntil([this] { return offline_ == 1; }));
  EXPECT_EQ(status_, (std::vector<std::string>{kUpdatingData, kUpdateFailed}));
  EXPECT_EQ(portal_, 0);
  EXPECT_TRUE(trace.Has({"was not found", QString::fromStdString(standin_.Url("/up/none.zip"))}));
}

// The server holds the file back for ten minutes, and the tight limits make the flow give up when
// the download stops growing. That takes the failure path: offline mode, the failure status and no
// change to old.ini.
TEST_F(UpdateFlowTest, ASilentServerEndsTheWaitWithTheFailurePath) {
  const std::string url = Archive("slow.zip", {{"System/old.ini", "new data"}});
  standin_.SetSlowDelay(std::chrono::minutes(10));
  standin_.SetBehaviour("/up/slow.zip", kxw::service::Behaviour::kSlow);
  kxw::test::TraceRecorder trace("harrowen.updates");
  MakeFlow({200, 1000, 600000});
  flow_->StartDataUpdate(url);
  ASSERT_TRUE(RunUntil([this] { return offline_ == 1; }));
  EXPECT_TRUE(trace.Has({"was given up", "stopped growing"}));
  EXPECT_EQ(status_.back(), kUpdateFailed);
  EXPECT_EQ(portal_, 0);
  EXPECT_FALSE(flow_->Running());
  EXPECT_EQ(ReadFile(install_ / "System" / "old.ini"), "old");
}

// An empty URL schedules nothing. A real one starts a 10000 ms timer, whose handler the test calls
// directly instead of waiting. A failed program update is silent: no status and neither portal nor
// offline mode.
TEST_F(UpdateFlowTest, ProgramUpdateRunsTenSecondsAfterThePortalAndFailsSilently) {
  MakeFlow();
  flow_->ScheduleProgramUpdate("");
  EXPECT_FALSE(flow_->UpSoftTimer7.isActive());
  flow_->ScheduleProgramUpdate(standin_.Url("/up/none.zip"));
  EXPECT_TRUE(flow_->UpSoftTimer7.isActive());
  EXPECT_EQ(flow_->UpSoftTimer7.interval(), 10000);
  flow_->UpSoftTimer7Timer();
  ASSERT_TRUE(WaitEnded());
  EXPECT_TRUE(status_.empty());
  EXPECT_EQ(portal_ + offline_, 0);

  // The same flow can be scheduled again. This time the archive installs Harrowen.new, runs its
  // updater once, and is deleted.
  flow_->ScheduleProgramUpdate(
      Archive("soft.zip", {{"Harrowen.new", "program"}, Updater(kProgramUpdater)}));
  flow_->UpSoftTimer7Timer();
  ASSERT_TRUE(WaitEnded());
  EXPECT_EQ(ReadFile(install_ / "Harrowen.new"), "program");
  ASSERT_TRUE(RunUntil([this] { return !UpdaterLog().empty(); }));
  EXPECT_EQ(UpdaterLog(), "ran\n");
  EXPECT_FALSE(fs::exists(install_ / kProgramArchive));
  EXPECT_TRUE(status_.empty());
  EXPECT_EQ(portal_ + offline_, 0);
}

// 取消登录 while the archive is being extracted (beside the install folder, in its staging
// folder): the extraction stops, nothing is installed, no updater runs and no portal follows.
TEST_F(UpdateFlowTest, CancelDuringTheExtractionInstallsNothing) {
  // A 400 MiB member (400 << 20 bytes) keeps the extraction busy long enough for the cancel to
  // land while it is running.
  const std::string url =
      Archive("big.zip", {{"System/old.ini", "new data"},
                          {"big.bin", "", 0100644, false, false, std::uint64_t{400} << 20},
                          Updater(kDataUpdater)});
  MakeFlow();
  flow_->StartDataUpdate(url);
  // The staging folder is made in folder_, beside install_, with a name that starts with
  // ".install.staging".
  auto staging = [this] {
    for (const auto& entry : fs::directory_iterator(folder_.path()))
      if (entry.path().filename().string().starts_with(".install.staging")) return true;
    return false;
  };
  ASSERT_TRUE(RunUntil(staging));
  // The flow stops at once, while the extraction ends later; 627 waits until its staging folder is
  // gone.
  flow_->CancelUpdate();
  EXPECT_FALSE(flow_->Running());
  ASSERT_TRUE(RunUntil([&] { return !staging(); }));  // the extraction has ended
  EXPECT_FALSE(fs::exists(install_ / "big.bin"));
  EXPECT_FALSE(fs::exists(install_ / kDataUpdater));
  EXPECT_EQ(ReadFile(install_ / "System" / "old.ini"), "old");
  // Destroying the flow before checking the counts shows that no portal or offline callback came,
  // even during destruction.
  flow_.reset();
  EXPECT_EQ(portal_ + offline_, 0);
  EXPECT_EQ(UpdaterLog(), "");
}

// Without Service.ini the built-in key applies. An UpdateArchivePassword entry in its [MAIN]
// section replaces that key, and a flow made after the change opens archives made with the new
// key.
TEST_F(UpdateFlowTest, ThePasswordIsASettingOfTheInstallTree) {
  EXPECT_EQ(UpdateArchivePassword(install_.string()), kPassword);
  kxw::test::WriteFile(install_ / "System" / "Service.ini",
                       "[MAIN]\nUpdateArchivePassword=other key\n");
  EXPECT_EQ(UpdateArchivePassword(install_.string()), "other key");
  const std::string url = Archive("other.zip", {{"System/old.ini", "new data"}}, "other key");
  MakeFlow();
  flow_->StartDataUpdate(url);
  ASSERT_TRUE(RunUntil([this] { return portal_ == 1; }));
  EXPECT_EQ(ReadFile(install_ / "System" / "old.ini"), "new data");
}

}  // namespace
}  // namespace harrowen
