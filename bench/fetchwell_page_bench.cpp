// Fetchwell from the page, through the browser stand-in (System/fetchwell_host), in one run:
//   - from the stand-in's start to OnAllLinks, for a page of 200 and of 3,000 links (the page
//     loaded, its links handed over, the hand-over file read by the control);
//   - from the stand-in's start to the moment the reader can show the first page of a page of
//     200 small PDF links (its pack written and the reader's own readiness test passing),
//     against wget fetching the first file.
// The control starts the next file only when a progress report (every 3 seconds) shows one
// finished; the first pages therefore wait for the first report.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/profile.h"
#include "fetchwell/install_files.h"
#include "platform/com/com.h"
#include "reader/document/readiness.h"
#include "service/http_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

double Wget(const std::string& url, const fs::path& file) {
  std::vector<std::string> args = {"wget", "-q", "--no-proxy", "-O", file.string(), url};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "wget", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Seconds(Clock::now() - start) : -1;
}

// The first Index.KXW under `folder`, or empty.
std::string FindPack(const fs::path& folder) {
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(folder, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored))
    if (it->path().filename() == "Index.KXW") return it->path().string();
  return {};
}

struct Moments {
  double page = -1;      // the stand-in has read the page
  double allLinks = -1;  // OnAllLinks
  double firstPage = -1;
};

// Runs the stand-in on `url` until `done` holds or 120 seconds pass, then ends it.
Moments RunHost(const std::string& url, const fs::path& log, const fs::path& myData,
                bool waitForFirstPage) {
  QProcess host;
  host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  host.setStandardOutputFile(QProcess::nullDevice());
  Moments m;
  const auto start = Clock::now();
  host.start(HOST_PROGRAM,
             {"--log", QString::fromStdString(log.string()), QString::fromStdString(url)});
  while (Seconds(Clock::now() - start) < 120 && host.state() != QProcess::NotRunning) {
    const std::string text = ReadAll(log);
    const double now = Seconds(Clock::now() - start);
    if (m.page < 0 && text.find("PAGE ") != std::string::npos) m.page = now;
    if (m.allLinks < 0 && text.find("EVENT OnAllLinks") != std::string::npos) m.allLinks = now;
    if (waitForFirstPage && m.firstPage < 0) {
      const std::string pack = FindPack(myData);
      if (!pack.empty() &&
          pagrin::CheckPackReadiness(pack, fs::path(pack).parent_path().string()).ready)
        m.firstPage = now;
    }
    if (m.allLinks >= 0 && (!waitForFirstPage || m.firstPage >= 0)) break;
    QThread::msleep(5);
  }
  host.kill();
  host.waitForFinished();
  return m;
}

std::string Page(const std::string& title, int links, const char* extension) {
  std::string html =
      "<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>";
  for (int i = 0; i < links; ++i)
    html += "<a href=\"p/" + std::to_string(i) + extension + "\">第" + std::to_string(i + 1) +
            "版</a>\n";
  return html + "</body></html>";
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path root =
      fs::temp_directory_path() / ("fetchwell-page-bench-" + std::to_string(getpid()));
  for (const char* sub : {"install", "temp", "runtime"}) fs::create_directories(root / sub);
  fs::permissions(root / "runtime", fs::perms::owner_all);
  fs::permissions(root / "temp", fs::perms::owner_all);
  setenv("KXW_INSTALL_DIR", (root / "install").c_str(), 1);
  setenv("KXW_TEMP_DIR", (root / "temp").c_str(), 1);
  setenv("KXW_RUNTIME_DIR", (root / "runtime").c_str(), 1);
  setenv("KXW_REGISTRY_FILE", (root / "registry.reg").c_str(), 1);
  setenv("KXW_NO_DISCOVERY", "1", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  QGuiApplication app(argc, argv);
  for (const char* library : {SWARMLET_LIBRARY, LISTREL_LIBRARY, FETCHWELL_LIBRARY})
    if (com::RegisterLibrary(library) != com::S_OK) {
      std::fprintf(stderr, "fetchwell_page_bench: cannot register %s\n", library);
      return 1;
    }
  const std::string install = (root / "install").string();
  if (!fetchwell::WriteInstallFiles(install, "QZVPAGEHOST").empty()) return 1;
  const std::string ini = install + "/HxDown.INI";
  // Downloading starts by itself; nothing is shared and no reader is started.
  for (auto [key, value] :
       {std::pair{"QzrHxAutoDown", "1"}, {"StartDownReader", "0"}, {"UpModi", "0"}})
    kxw::WriteProfileString(ini, "MAIN", key, value);

  kxw::test::HttpServer server;
  const std::string pdf = ReadAll(install + "/System/HxSkip.pdf");
  for (int i = 0; i < 200; ++i)
    server.AddBody("/p/" + std::to_string(i) + ".pdf", pdf, "application/pdf");
  server.AddBody("/200.htm", Page("二百个文件", 200, ".pdf"), "text/html; charset=utf-8");
  server.AddBody("/3000.htm", Page("三千个链接", 3000, ".htm"), "text/html; charset=utf-8");

  const double wget = Wget(server.Url("/p/0.pdf"), root / "wget.pdf");
  const Moments small =
      RunHost(server.Url("/200.htm"), root / "200.log", install + "/MyData", true);
  const Moments large =
      RunHost(server.Url("/3000.htm"), root / "3000.log", install + "/MyData", false);

  std::printf("Fetchwell from the page through the browser stand-in (one run)\n");
  std::printf("  %-40s %10s %10s\n", "", "200 links", "3000 links");
  std::printf("  %-40s %9.2fs %9.2fs\n", "page read by the stand-in", small.page, large.page);
  std::printf("  %-40s %9.2fs %9.2fs\n", "OnAllLinks", small.allLinks, large.allLinks);
  std::printf("  %-40s %9.2fs %9.2fs\n", "  of which hand-over and start-up",
              small.allLinks - small.page, large.allLinks - large.page);
  std::printf("  %-40s %9.2fs\n", "reader can show the first page", small.firstPage);
  std::printf("  %-40s %9.2fs\n", "wget, the first file", wget);
  fs::remove_all(root);
  const bool ok = small.allLinks >= 0 && large.allLinks >= 0 && small.firstPage >= 0;
  if (!ok) std::printf("  (a moment did not come within 120 seconds)\n");
  return ok ? 0 : 1;
}
