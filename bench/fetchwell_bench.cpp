// Fetchwell's downloads of a page against curl, in one run:
//   - 50 PDF links of 2 MB each from a local server, 4 at a time: the control's wall time from
//     its start-up to OnDownFileEnd, against curl fetching the same 50 files 4 at a time;
//   - the time from the start-up until the reader can show the first page (the pack opened
//     through the shell, and the reader's own readiness test passing).
// The control's scheduler moves on when a progress report (every 3 seconds) shows a file
// finished, so its wall time counts in report periods rather than in transfer time.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/profile.h"
#include "fetchwell/hxdown_logic.h"
#include "platform/com/com.h"
#include "reader/document/readiness.h"
#include "service/http_server.h"

// Passed to posix_spawnp, so curl runs with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 50 files of 2 MiB (100 MiB in all). kParallel matches the DownThread value of 4 written below.
constexpr int kFiles = 50;
constexpr std::size_t kFileSize = 2 * 1024 * 1024;
constexpr int kParallel = 4;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs one curl over all the URLs, at most kParallel at a time, and times it from spawn to exit.
// It returns -1 when the spawn fails or curl does not exit with status 0.
double Curl(const std::vector<std::string>& urls, const fs::path& folder) {
  fs::create_directories(folder);
  std::vector<std::string> args = {
      "curl",         "-s",           "--parallel", "--parallel-max", std::to_string(kParallel),
      "--output-dir", folder.string()};
  for (const std::string& url : urls) {
    args.push_back("-O");
    args.push_back(url);
  }
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which stay unchanged until curl has been spawned.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Seconds(Clock::now() - start) : -1;
}

// Records OnDownFileEnd; the poll timer in main reads the flag.
struct EndSink : IQZRHxDownEvents {
  bool ended = false;
  void OnDownFileEnd(const std::string&, std::int32_t) override { ended = true; }
};

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = fs::temp_directory_path() / ("fetchwell-bench-" + std::to_string(getpid()));
  for (const char* sub : {"install", "temp", "runtime"}) fs::create_directories(root / sub);
  // Owner-only access (0700) on the runtime and temp folders.
  fs::permissions(root / "runtime", fs::perms::owner_all);
  fs::permissions(root / "temp", fs::perms::owner_all);
  // Points the control's folders and registry at this run's root before the application starts.
  setenv("KXW_INSTALL_DIR", (root / "install").c_str(), 1);
  setenv("KXW_TEMP_DIR", (root / "temp").c_str(), 1);
  setenv("KXW_RUNTIME_DIR", (root / "runtime").c_str(), 1);
  setenv("KXW_REGISTRY_FILE", (root / "registry.reg").c_str(), 1);
  setenv("KXW_NO_DISCOVERY", "1", 1);
  QCoreApplication app(argc, argv);
  // Both libraries must register, or the run ends with exit code 1.
  if (com::RegisterLibrary(SWARMLET_LIBRARY) != com::S_OK ||
      com::RegisterLibrary(LISTREL_LIBRARY) != com::S_OK) {
    std::fprintf(stderr, "fetchwell_bench: cannot register the controls\n");
    return 1;
  }

  kxw::test::HttpServer server;
  std::vector<std::string> urls;
  for (int i = 1; i <= kFiles; ++i) {
    const std::string path = "/p/" + std::to_string(i) + ".pdf";
    // Each body is 2 MiB of one letter, 'a' + i % 26 (i = 1 gives 'b', i = 26 gives 'a'). Its
    // first 9 bytes become the 9-byte "%PDF-1.4\n" header, so the size stays the same.
    std::string body(kFileSize, static_cast<char>('a' + i % 26));
    body.replace(0, 9, "%PDF-1.4\n");
    server.AddBody(path, std::move(body), "application/pdf");
    urls.push_back(server.Url(path));
  }
  // curl runs first, into its own folder, before the control starts.
  const double curl = Curl(urls, root / "curl");

  const std::string install = (root / "install").string();
  const std::string ini = install + "/HxDown.INI";
  bool written = true;
  // The write is placed before "&& written", so every setting is still attempted after an earlier
  // one fails.
  for (auto [key, value] : {std::pair{"DownThread", "4"},
                            {"QzrHxAutoDown", "1"},
                            {"StartDownReader", "1"},
                            {"UpModi", "0"},
                            {"ExtFileCount", "1"}})
    written = kxw::WriteProfileString(ini, "MAIN", key, value) && written;
  written = kxw::WriteProfileString(ini, "ExtFile0", "UrlFileExt", ".pdf") && written;
  written = kxw::WriteProfileString(ini, "ExtFile0", "ReaderFileExt", "PDF") && written;
  // Hand-over file in the temp folder: page URL, title, Count, then sections URL0 to URL49, each
  // with a strUrl.
  const std::string handOver = (root / "temp" / "QZRYbhx.INI").string();
  written =
      kxw::WriteProfileString(handOver, "MAIN", "LocalUrl", server.Url("/page.htm")) && written;
  written = kxw::WriteProfileString(handOver, "MAIN", "LocalTitle", "基准") && written;
  written = kxw::WriteProfileString(handOver, "MAIN", "Count", std::to_string(kFiles)) && written;
  for (int n = 0; n < kFiles; ++n)
    written = kxw::WriteProfileString(handOver, "URL" + std::to_string(n), "strUrl",
                                      urls[static_cast<std::size_t>(n)]) &&
              written;
  if (!written) {
    std::fprintf(stderr, "the settings of the benchmark cannot be written\n");
    return 1;
  }

  // The sink is advised before the logic is built and before the clock starts.
  com::ConnectionPoint<IQZRHxDownEvents> events;
  EndSink sink;
  events.Advise(&sink);
  std::string pack;
  double firstPage = -1;
  // Taken before HxDownLogic is constructed, so its start-up counts in both figures.
  const auto start = Clock::now();
  // The callback stores the pack's path; the poll timer checks that path for readiness.
  fetchwell::HxDownLogic logic({install, handOver, [&](const std::string& path) { pack = path; }},
                               events);
  QTimer poll;
  // Every 10 ms: records firstPage once, when a pack path is known and its readiness test passes,
  // and quits once both the downloads have ended and firstPage is set.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (firstPage < 0 && !pack.empty() &&
        pagrin::CheckPackReadiness(pack, fs::path(pack).parent_path().string()).ready)
      firstPage = Seconds(Clock::now() - start);
    if (sink.ended && firstPage >= 0) app.quit();
  });
  poll.start(10);
  // After 600,000 ms (10 minutes) the loop quits anyway; ok then shows whether the downloads
  // ended.
  QTimer::singleShot(600000, &app, [&] { app.quit(); });
  app.exec();
  const double wall = Seconds(Clock::now() - start);
  const bool ok = sink.ended;

  std::printf("Fetchwell, %d links of %zu MB, %d at a time (one run)\n", kFiles,
              kFileSize / (1024 * 1024), kParallel);
  std::printf("  %-34s %10s %10s %8s\n", "", "Fetchwell", "curl", "ratio");
  // Fetchwell's time over curl's, e.g. 30 s / 1.5 s = 20.0, or 0.0 when curl failed.
  std::printf("  %-34s %9.2fs %9.2fs %8.1f\n", "all files downloaded", wall, curl,
              curl > 0 ? wall / curl : 0.0);
  // Prints -1.00 when the reader never became ready.
  std::printf("  %-34s %9.2fs\n", "reader can show the first page", firstPage);
  if (!ok) std::printf("  (the downloads did not end)\n");
  fs::remove_all(root);
  // The exit code depends only on the downloads ending, not on firstPage.
  return ok ? 0 : 1;
}
