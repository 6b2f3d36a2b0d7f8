// Fetchwell from the page, through the browser stand-in (System/fetchwell_host), in one run:
//   - from the stand-in's start to OnAllLinks, for a page of 200 and of 3,000 links (the page
//     loaded, its links handed over, the hand-over file read by the control);
//   - from the stand-in's start to the moment the reader can show the first page of a page of
//     200 small PDF links (its pack written and the reader's own readiness test passing),
//     against wget fetching the first file;
//   - from the stand-in's start to the end of all downloads (OnDownFileEnd) for 12 PDFs of
//     1 MiB, at full speed and at 512 KiB/s per connection, against wget -i (one after the
//     other) and curl -Z (all at once) in the same run, and for the 200 small PDFs.
// The control starts the next file only when a progress report (every 3 seconds) shows one
// finished: with 2 downloads at once, n files wait about 3 s x ceil(n / 2) for the reports,
// the share of each figure that this pacing explains.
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

// Runs the program of `args` to its end; its time, or -1 when it failed.
double TimeProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Seconds(Clock::now() - start) : -1;
}

double Wget(const std::string& url, const fs::path& file) {
  return TimeProgram({"wget", "-q", "--no-proxy", "-O", file.string(), url});
}

// wget -i: the files one after the other, into `folder`.
double WgetList(const std::vector<std::string>& urls, const fs::path& folder) {
  fs::create_directories(folder);
  std::ofstream((folder / "list.txt").string()) << [&] {
    std::string text;
    for (const std::string& url : urls) text += url + "\n";
    return text;
  }();
  return TimeProgram(
      {"wget", "-q", "--no-proxy", "-P", folder.string(), "-i", (folder / "list.txt").string()});
}

// curl -Z: the files all at once, into `folder`.
double CurlParallel(const std::vector<std::string>& urls, const fs::path& folder) {
  fs::create_directories(folder);
  std::vector<std::string> args = {"curl", "-s", "-f", "--noproxy", "*", "-Z"};
  for (std::size_t i = 0; i < urls.size(); ++i) {
    args.push_back("-o");
    args.push_back((folder / (std::to_string(i) + ".pdf")).string());
    args.push_back(urls[i]);
  }
  return TimeProgram(args);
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
  double allDone = -1;  // OnDownFileEnd
};

enum class Until { kAllLinks, kFirstPage, kAllDone };

// Runs the stand-in on `url` until the moment `until` has come or `limit` seconds pass, then
// ends it.
Moments RunHost(const std::string& url, const fs::path& log, const fs::path& myData, Until until,
                double limit = 120) {
  const bool waitForFirstPage = until != Until::kAllLinks;
  QProcess host;
  host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  host.setStandardOutputFile(QProcess::nullDevice());
  Moments m;
  const auto start = Clock::now();
  host.start(HOST_PROGRAM,
             {"--log", QString::fromStdString(log.string()), QString::fromStdString(url)});
  while (Seconds(Clock::now() - start) < limit && host.state() != QProcess::NotRunning) {
    const std::string text = ReadAll(log);
    const double now = Seconds(Clock::now() - start);
    if (m.page < 0 && text.find("PAGE ") != std::string::npos) m.page = now;
    if (m.allLinks < 0 && text.find("EVENT OnAllLinks") != std::string::npos) m.allLinks = now;
    if (m.allDone < 0 && text.find("EVENT OnDownFileEnd") != std::string::npos) m.allDone = now;
    if (waitForFirstPage && m.firstPage < 0) {
      const std::string pack = FindPack(myData);
      if (!pack.empty() &&
          pagrin::CheckPackReadiness(pack, fs::path(pack).parent_path().string()).ready)
        m.firstPage = now;
    }
    if (m.allLinks >= 0 && (!waitForFirstPage || m.firstPage >= 0) &&
        (until != Until::kAllDone || m.allDone >= 0))
      break;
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
    if (!kxw::WriteProfileString(ini, "MAIN", key, value)) return 1;

  kxw::test::HttpServer server;
  const std::string pdf = ReadAll(install + "/System/HxSkip.pdf");
  for (int i = 0; i < 200; ++i)
    server.AddBody("/p/" + std::to_string(i) + ".pdf", pdf, "application/pdf");
  server.AddBody("/200.htm", Page("二百个文件", 200, ".pdf"), "text/html; charset=utf-8");
  server.AddBody("/3000.htm", Page("三千个链接", 3000, ".htm"), "text/html; charset=utf-8");
  // 12 PDFs of 1 MiB: a real page followed by filler.
  constexpr int kLarge = 12;
  const std::string large = pdf + "%" + std::string((1 << 20) - pdf.size() - 2, 'x') + "\n";
  std::vector<std::string> largeUrls;
  for (int i = 0; i < kLarge; ++i) {
    server.AddBody("/big/p/" + std::to_string(i) + ".pdf", large, "application/pdf");
    largeUrls.push_back(server.Url("/big/p/" + std::to_string(i) + ".pdf"));
  }
  server.AddBody("/big/12.htm", Page("十二个文件", kLarge, ".pdf"), "text/html; charset=utf-8");

  const double wget = Wget(server.Url("/p/0.pdf"), root / "wget.pdf");
  const Moments small =
      RunHost(server.Url("/200.htm"), root / "200.log", install + "/MyData", Until::kAllDone, 600);
  const Moments links =
      RunHost(server.Url("/3000.htm"), root / "3000.log", install + "/MyData", Until::kAllLinks);

  struct Speed {
    const char* name;
    std::size_t throttle;  // bytes a second on each connection, 0: none
    Moments control;
    double wgetList = -1, curl = -1;
  } speeds[] = {{"full speed", 0, {}}, {"512 KiB/s per connection", 512 * 1024, {}}};
  for (Speed& speed : speeds) {
    server.SetThrottle(speed.throttle);
    const std::string tag = std::to_string(speed.throttle);
    speed.wgetList = WgetList(largeUrls, root / ("wget-" + tag));
    speed.curl = CurlParallel(largeUrls, root / ("curl-" + tag));
    speed.control = RunHost(server.Url("/big/12.htm"), root / ("12-" + tag + ".log"),
                            install + "/MyData", Until::kAllDone);
  }
  server.SetThrottle(0);

  const auto paced = [](int files) { return 3.0 * ((files + 1) / 2); };
  const auto share = [](double part, double whole) { return whole > 0 ? 100 * part / whole : 0; };
  std::printf("Fetchwell from the page through the browser stand-in (one run)\n");
  std::printf("  %-40s %10s %10s\n", "", "200 links", "3000 links");
  std::printf("  %-40s %9.2fs %9.2fs\n", "page read by the stand-in", small.page, links.page);
  std::printf("  %-40s %9.2fs %9.2fs\n", "OnAllLinks", small.allLinks, links.allLinks);
  std::printf("  %-40s %9.2fs %9.2fs\n", "  of which hand-over and start-up",
              small.allLinks - small.page, links.allLinks - links.page);
  std::printf("  %-40s %9.2fs\n", "reader can show the first page", small.firstPage);
  std::printf("  %-40s %9.2fs\n", "wget, the first file", wget);
  std::printf("  %-40s %9.2fs (3-second pacing: %.0f s, %.0f %%)\n",
              "all 200 small files downloaded", small.allDone, paced(200),
              share(paced(200), small.allDone));
  std::printf("12 PDFs of 1 MiB, from the stand-in's start to OnDownFileEnd\n");
  for (const Speed& speed : speeds) {
    std::printf(
        "  %-26s Fetchwell %7.2fs (3-second pacing: %.0f s, %.0f %%), wget -i %7.2fs, "
        "curl -Z %7.2fs\n",
        speed.name, speed.control.allDone, paced(kLarge),
        share(paced(kLarge), speed.control.allDone), speed.wgetList, speed.curl);
  }
  fs::remove_all(root);
  bool ok =
      small.allLinks >= 0 && links.allLinks >= 0 && small.firstPage >= 0 && small.allDone >= 0;
  for (const Speed& speed : speeds) ok = ok && speed.control.allDone >= 0;
  if (!ok) std::printf("  (a moment did not come within its limit)\n");
  return ok ? 0 : 1;
}
