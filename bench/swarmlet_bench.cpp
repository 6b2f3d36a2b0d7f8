// Swarmlet's downloads on 127.0.0.1 against plain tools, one run each, as ratios:
//  - BitTorrent: a 64 MB file in 256 KiB pieces, seeded by a plain libtorrent session, fetched
//    by a Swarmlet task and by a plain libtorrent session without piece priorities;
//  - HTTP: the same file from a local range-capable server, by a Swarmlet task and by curl.
// Measured: the time until the first four pieces (the first MiB) are on disk, and until the
// whole file is (for the Swarmlet task, at the pace of its piece window).
#include <QCoreApplication>
#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "platform/win/user_paths.h"
#include "swarmlet/swarmlet_ctrl.h"
#include "service/loopback_swarm.h"
#include "service/http_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace lt = libtorrent;
using Clock = std::chrono::steady_clock;
using Seconds = std::optional<double>;

constexpr std::size_t kFileSize = 64u << 20;
constexpr int kPieceSize = 256 * 1024;
constexpr std::size_t kFirstFour = 4 * kPieceSize;
constexpr auto kLimit = std::chrono::seconds(240);

struct Times {
  Seconds first_four, whole;
};

bool StartsWith(const fs::path& file, const std::string& content, std::size_t length) {
  std::ifstream in(file, std::ios::binary);
  std::string head(length, '\0');
  return in.read(head.data(), static_cast<std::streamsize>(length)) &&
         content.compare(0, length, head) == 0;
}

// Polls `check` (events of the Qt loop keep running) until it holds or the limit passes;
// answers the seconds since `start`.
Seconds Until(Clock::time_point start, const std::function<bool()>& check) {
  while (Clock::now() - start < kLimit) {
    QCoreApplication::processEvents();
    if (check()) return std::chrono::duration<double>(Clock::now() - start).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return std::nullopt;
}

// Waits for the first MiB on disk, then for the whole file.
Times Measure(Clock::time_point start, const fs::path& file, const std::string& content,
              const std::function<bool()>& whole) {
  Times times;
  times.first_four = Until(start, [&] { return StartsWith(file, content, kFirstFour); });
  if (times.first_four) times.whole = Until(start, whole);
  return times;
}

bool WholeOnDisk(const fs::path& file, const std::string& content) {
  std::error_code error;
  return fs::file_size(file, error) == content.size() && StartsWith(file, content, content.size());
}

std::string AddTask(swarmlet::CSwarmletCtrl& control, const std::string& url,
                    const std::string& folder, const std::string& kind) {
  std::string file, size, hash, comment;
  return control.AddRwHttpBt(url, "", folder, "", "", kind, &file, &size, &hash, &comment, "",
                             "", "", "", "", "", "", "", "", "", "", "");
}

swarmlet::SwarmletSettings LoopbackSettings() {
  swarmlet::SwarmletSettings settings;
  settings.network_discovery = false;
  settings.listen_address = "127.0.0.1";
  return settings;
}

// The task widens its window of wanted pieces by four pieces per tick of its timer, so the
// whole file comes at the pace of that timer.
Times SwarmletBt(const fs::path& torrent, const fs::path& folder, const std::string& content) {
  swarmlet::CSwarmletCtrl control(LoopbackSettings());
  control.InitP2P(folder.string(), "", "", "0");
  const auto start = Clock::now();
  AddTask(control, torrent.string(), folder.string(), "BT");
  const fs::path file = folder / "swarm.bin";
  // The last piece comes last: the whole file is read only once it is there.
  const std::string tail = content.substr(content.size() - kPieceSize);
  Times times = Measure(start, file, content, [&] {
    std::ifstream in(file, std::ios::binary);
    std::string last(kPieceSize, '\0');
    in.seekg(static_cast<std::streamoff>(content.size() - kPieceSize));
    return in.read(last.data(), kPieceSize) && last == tail && WholeOnDisk(file, content);
  });
  control.ExitP2P("", "");
  return times;
}

Times PlainBt(const fs::path& torrent, const fs::path& folder, const std::string& content) {
  lt::session session(lt::session_params(swarmlet::test::LoopbackSessionSettings()));
  lt::add_torrent_params params;
  params.ti = std::make_shared<lt::torrent_info>(torrent.string());
  params.save_path = folder.string();
  params.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
  const auto start = Clock::now();
  lt::torrent_handle handle = session.add_torrent(std::move(params));
  return Measure(start, folder / "swarm.bin", content,
                 [&] { return handle.status().is_seeding; });
}

Times SwarmletHttp(const std::string& url, const fs::path& folder, const std::string& content) {
  swarmlet::CSwarmletCtrl control(LoopbackSettings());
  control.InitP2P(folder.string(), "", "", "3");
  const auto start = Clock::now();
  AddTask(control, url, folder.string(), "");
  const fs::path file = folder / "swarm.bin";
  Times times = Measure(start, file, content, [&] {
    std::error_code error;
    return fs::file_size(file, error) == content.size();
  });
  control.ExitP2P("", "");
  if (!WholeOnDisk(file, content)) times.whole.reset();
  return times;
}

Times Curl(const std::string& url, const fs::path& folder, const std::string& content) {
  fs::create_directories(folder);
  const fs::path file = folder / "swarm.bin";
  std::string out = file.string();
  std::string target = url;
  char* argv[] = {const_cast<char*>("curl"), const_cast<char*>("-s"), const_cast<char*>("-o"),
                  out.data(), target.data(), nullptr};
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0) return {};
  bool exited = false;
  Times times = Measure(start, file, content, [&] {
    int status = 0;
    exited = exited || waitpid(pid, &status, WNOHANG) == pid;
    return exited;
  });
  if (!exited) waitpid(pid, nullptr, 0);
  if (!WholeOnDisk(file, content)) times.whole.reset();
  return times;
}

std::string Text(const Seconds& s) {
  char buffer[32];
  if (!s) return "n/a";
  std::snprintf(buffer, sizeof buffer, "%.3f s", *s);
  return buffer;
}

std::string Ratio(const Seconds& a, const Seconds& b) {
  char buffer[32];
  if (!a || !b || *b <= 0) return "n/a";
  std::snprintf(buffer, sizeof buffer, "%.2f", *a / *b);
  return buffer;
}

void Row(const char* what, const Times& ours, const Times& theirs) {
  std::printf("%-28s first four pieces %9s vs %9s  ratio %5s | whole file %9s vs %9s  ratio %5s\n",
              what, Text(ours.first_four).c_str(), Text(theirs.first_four).c_str(),
              Ratio(ours.first_four, theirs.first_four).c_str(), Text(ours.whole).c_str(),
              Text(theirs.whole).c_str(), Ratio(ours.whole, theirs.whole).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const fs::path root = fs::path(win::TempDir()) / ("swarmlet-bench-" + std::to_string(getpid()));
  fs::remove_all(root);
  const fs::path source = root / "source";

  const std::string content = swarmlet::test::RandomBytes(kFileSize, 64);
  kxw::test::HttpServer server;
  server.ServeFolder(source);
  swarmlet::test::LoopbackSeed seed;
  server.AddBody("/announce", swarmlet::test::AnnounceReply(seed.port()), "text/plain");
  const fs::path torrent = swarmlet::test::MakeTorrent(
      source, {"swarm.bin", content, kPieceSize, server.Url("/announce"), ""});
  seed.Seed(torrent, source);

  const Times swarmBt = SwarmletBt(torrent, root / "swarmlet-bt", content);
  const Times plainBt = PlainBt(torrent, root / "plain-bt", content);
  const std::string url = server.Url("/swarm.bin");
  const Times swarmHttp = SwarmletHttp(url, root / "swarmlet-http", content);
  const Times curl = Curl(url, root / "curl", content);

  std::printf("64 MB file, 256 KiB pieces, 127.0.0.1 (Swarmlet vs reference; ratio < 1: faster)\n");
  Row("BitTorrent vs libtorrent", swarmBt, plainBt);
  Row("HTTP vs curl", swarmHttp, curl);
  std::printf("Swarmlet's BitTorrent task wants four more pieces each 1.5 s tick that finds "
              "its window complete: %d pieces take at least %.0f s.\n",
              static_cast<int>(kFileSize / kPieceSize),
              static_cast<double>(kFileSize / kPieceSize / 4 - 1) * 1.5);
  fs::remove_all(root);
  return 0;
}
