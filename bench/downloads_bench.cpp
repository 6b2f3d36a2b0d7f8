// The download centre's progress handler and the guide road, on 127.0.0.1:
//  - one progress report of 200 live HTTP tasks through the handler, against the control's
//    three-second report period (counter "share_of_period");
//  - the time from a guide handed over to the queue until its HTTP task is running, i.e. its
//    first bytes are in the download folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QTest>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "client/downloads/download_core.h"
#include "client/downloads/download_records.h"
#include "client/downloads/guide_opener.h"
#include "install/client_databases.h"
#include "platform/com/com.h"
#include "platform/db/database.h"
#include "service/http_server.h"
#include "tests/support/test_messages.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class Silent : public harrowen::DownloadNotices {
 public:
  void ShowNoticeLater(const std::string&, const std::string&, const std::string&) override {}
};

// An install folder with data.mdb, the download folders and a started download centre.
struct Centre {
  // Names the folder after the process id, so two runs at once get different folders, and removes
  // any folder left under that name before recreating the subfolders. data.mdb is created before
  // it is opened. The core is given setup, records, notices and messages, all of which are members
  // declared before it.
  Centre() : root(fs::temp_directory_path() / ("kxw-downloads-bench-" + std::to_string(getpid()))) {
    fs::remove_all(root);
    for (const char* name : {"TBINI", "TBZZ", "TBZZSD", "MyData", "served"})
      fs::create_directories(root / name);
    install::CreateDataDb((root / "data.mdb").string());
    data.Open((root / "data.mdb").string());
    records = std::make_unique<harrowen::DownloadRecords>(data);
    setup.InstallDir = root.string();
    setup.DownloadDir = (root / "MyData").string();
    core = std::make_unique<harrowen::DownloadCore>(setup, *records, notices, messages);
    // Three no-op hooks; the third returns 0.
    core->SetHooks({[](const std::string&) {}, [](const std::string&, const std::string&) {},
                    [] { return 0; }});
    core->InitDownloadCentre("", "3");
    core->ReportCounter = 1000;
    // Serves the files under "served", which the guide benchmark fills with issue.KXW.
    server.ServeFolder(root / "served");
  }
  // Keep this order: the core is released while the server still answers and the folder still
  // exists, then the server stops, then the folder is removed.
  ~Centre() {
    core.reset();
    server.Stop();
    fs::remove_all(root);
  }
  fs::path root;
  harrowen::ClientSetup setup;
  db::Connection data;
  std::unique_ptr<harrowen::DownloadRecords> records;
  Silent notices;
  kxw::test::TestMessages messages;
  std::unique_ptr<harrowen::DownloadCore> core;
  kxw::service::HttpServer server;
};

// Adds 200 HTTP tasks, builds one report with an entry per task, and times RunDownInfo on that
// same report in every iteration.
void BM_ProgressReportOf200Tasks(benchmark::State& state) {
  Centre centre;
  centre.server.SetThrottle(1);  // the tasks stay running
  std::string report;
  for (int i = 0; i < 200; ++i) {
    const std::string id = "B" + std::to_string(i);
    // Task i is named B<i>, with file B<i>.KXW in MyData and status file B<i>.sta in TBINI.
    centre.core->AddHttpTask(
        centre.server.Url("/none"), id + ".KXW", (centre.root / "MyData").string(),
        (centre.root / "TBINI" / (id + ".sta")).string(), id, "2026-12-13", id, "");
    // The percentage field is i % 100, except that 99 becomes 98: i = 99 and i = 199 give 98, and
    // i = 150 gives 50.
    report += "H_" + std::to_string(i) + "#12.34M*" + std::to_string(i) + ".00K#" +
              std::to_string(i % 100 == 99 ? 98 : i % 100) + "#10.00K/s#1;";
  }
  // Marks the run as failed unless exactly 200 rows exist.
  if (centre.core->Rows().size() != 200) state.SkipWithError("tasks not added");
  // The loop is timed with its own clock so that one report's time can be set against the period.
  const auto start = Clock::now();
  for (auto _ : state) centre.core->RunDownInfo(report);
  const double perReport =
      std::chrono::duration<double>(Clock::now() - start).count() / state.iterations();
  // Seconds per report over 3 seconds, as a percentage: 0.006 s per report gives 0.2.
  state.counters["share_of_period_pct"] = perReport / 3.0 * 100;
}
BENCHMARK(BM_ProgressReportOf200Tasks)->Unit(benchmark::kMicrosecond);

// Each iteration writes a new guide, hands it to the opener, and waits until its local file exists
// and is not empty.
void BM_GuideHandedOverUntilItsTaskRuns(benchmark::State& state) {
  Centre centre;
  // 4 << 20 = 4,194,304 bytes.
  const std::string pack(4 << 20, 'p');
  std::ofstream(centre.root / "served" / "issue.KXW", std::ios::binary) << pack;
  centre.server.SetThrottle(256 * 1024);
  harrowen::GuideHost host;
  // The same MyData folder in which the loop below looks for the file.
  host.downloadDir = [&] { return (centre.root / "MyData").string(); };
  harrowen::GuideOpener opener(host, *centre.records, *centre.core);
  int issue = 0;
  for (auto _ : state) {
    // The counter gives each iteration a new id (G0, G1, …), so a file left from an earlier
    // iteration cannot end the wait.
    const std::string id = "G" + std::to_string(issue++);
    const fs::path guide = centre.root / (id + ".KXG");
    std::ofstream(guide) << "KXWDownFileType##**" << centre.server.Url("/issue.KXW")
                         << "##**##**Paper2026-12-13##**" << id << "##**北京##**报纸##**";
    // The expected local name is the guide's name field followed by the id: G0 gives
    // Paper2026-12-13G0.KXW.
    const fs::path local = centre.root / "MyData" / ("Paper2026-12-13" + id + ".KXW");
    std::string pending = guide.string();
    const auto start = Clock::now();
    opener.Timer9Timer(pending);
    // Ends at the first bytes or after 30 s; a timed-out iteration still records about 30 s.
    while (!(fs::exists(local) && fs::file_size(local) > 0) &&
           Clock::now() - start < std::chrono::seconds(30))
      QTest::qWait(1);
    // Only the span from the hand-over to the first bytes is recorded; writing the guide is left
    // out.
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
}
BENCHMARK(BM_GuideHandedOverUntilItsTaskRuns)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The registry file is named by process id, and the environment is set before the application and
// the library registration.
int main(int argc, char** argv) {
  const fs::path registry =
      fs::temp_directory_path() / ("kxw-downloads-bench-registry-" + std::to_string(getpid()));
  setenv("KXW_REGISTRY_FILE", registry.c_str(), 1);
  setenv("KXW_NO_DISCOVERY", "1", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QCoreApplication app(argc, argv);
  com::RegisterLibrary(SWARMLET_LIBRARY);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove(registry);
  return 0;
}
