// Swarmlet's downloads on 127.0.0.1 against plain tools, one run each, as ratios:
//  - BitTorrent: a 64 MB file in 256 KiB pieces, seeded by a plain libtorrent session, fetched
//    by a Swarmlet task and by a plain libtorrent session without piece priorities;
//  - HTTP: the same file from a local range-capable server, by a Swarmlet task and by curl.
// Measured: the time until the first four pieces (the first MiB) are on disk, and until the
// whole file is (for the Swarmlet task, at the pace of its piece window).
// Then the time to the next byte of a BitTorrent task served by seeds that never call out:
// one never paused, one stopped and resumed part way (StopRw, Resum_Rw), and one suspended
// and created again by its piece window, whose tracker names its peer only once.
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

// The small torrents of the resume measurements: 64 pieces of 16 KiB, sent at 24 KiB/s, so
// that four pieces take longer than a tick of the piece window, which then finds the task
// downloading and sees its peer.
constexpr int kSmallPiece = 16 * 1024;
constexpr std::size_t kSmallSize = 64 * kSmallPiece;
constexpr int kSeedRate = 24 * 1024;
// The piece at which the task is paused: its window (12 pieces by then) still has room.
constexpr std::size_t kPauseAtPieces = 9;

// Leading pieces of `file` that hold their content.
std::size_t LeadingPieces(const fs::path& file, const std::string& content) {
  std::ifstream in(file, std::ios::binary);
  std::string piece(kSmallPiece, '\0');
  std::size_t count = 0;
  while (count * kSmallPiece < content.size() && in.read(piece.data(), kSmallPiece) &&
         content.compare(count * kSmallPiece, kSmallPiece, piece) == 0)
    ++count;
  return count;
}

// Seconds from `start` until `file` holds more than `pieces` leading pieces.
Seconds NextPiece(Clock::time_point start, const fs::path& file, const std::string& content,
                  std::size_t pieces) {
  return Until(start, [&] { return LeadingPieces(file, content) > pieces; });
}

// Pumps the event loop for `seconds`.
void Pump(double seconds) {
  const auto start = Clock::now();
  Until(start, [&] { return Clock::now() - start >= std::chrono::duration<double>(seconds); });
}

struct ResumeTimes {
  Seconds never_paused, resumed, suspended, recreated;
};

// One task in its own control, served by `seed`; `act` runs once kPauseAtPieces pieces are
// on disk and answers the moment from which the next piece is timed.
Seconds TimeToNextPiece(const fs::path& torrent, const fs::path& folder, const std::string& name,
                        const std::string& content,
                        const std::function<Clock::time_point(swarmlet::CSwarmletCtrl&)>& act) {
  swarmlet::CSwarmletCtrl control(LoopbackSettings());
  control.InitP2P(folder.string(), "", "", "0");
  AddTask(control, torrent.string(), folder.string(), "BT");
  const fs::path file = folder / name;
  Seconds result;
  if (Until(Clock::now(), [&] { return LeadingPieces(file, content) >= kPauseAtPieces; })) {
    const Clock::time_point from = act(control);
    const std::size_t pieces = LeadingPieces(file, content);
    const Seconds at = NextPiece(from, file, content, pieces);
    if (at) result = at;
  }
  control.ExitP2P("", "");
  return result;
}

ResumeTimes MeasureResume(const fs::path& root, kxw::test::HttpServer& tracker) {
  namespace t = swarmlet::test;
  const fs::path source = root / "resume-source";
  ResumeTimes times;
  t::LoopbackSeed seed(kSeedRate);
  seed.NeverCallOut();
  tracker.AddBody("/announce/seed", t::AnnounceReply(seed.port()), "text/plain");
  const std::string steady = t::RandomBytes(kSmallSize, 65),
                    paused = t::RandomBytes(kSmallSize, 66);
  const fs::path steadyTorrent = t::MakeTorrent(
      source, {"steady.bin", steady, kSmallPiece, tracker.Url("/announce/seed"), ""});
  const fs::path pausedTorrent = t::MakeTorrent(
      source, {"paused.bin", paused, kSmallPiece, tracker.Url("/announce/seed"), ""});
  seed.Seed(steadyTorrent, source);
  seed.Seed(pausedTorrent, source);
  times.never_paused = TimeToNextPiece(steadyTorrent, root / "steady", "steady.bin", steady,
                                       [](swarmlet::CSwarmletCtrl&) { return Clock::now(); });
  times.resumed = TimeToNextPiece(pausedTorrent, root / "paused", "paused.bin", paused,
                                  [](swarmlet::CSwarmletCtrl& control) {
                                    control.StopRw("B_0");
                                    Pump(2.0);
                                    control.Resum_Rw("B_0");
                                    return Clock::now();
                                  });

  // A peer that is no seed, so that the task is suspended when its window reaches 16.
  t::LoopbackSeed peer(kSeedRate, "Reader 1.0");
  peer.NeverCallOut();
  tracker.AddBody("/announce/peer", t::AnnounceReply(peer.port()), "text/plain");
  const std::string recreated = t::RandomBytes(kSmallSize, 67);
  const fs::path recreatedTorrent = t::MakeTorrent(
      source, {"recreated.bin", recreated, kSmallPiece, tracker.Url("/announce/peer"), ""});
  peer.Seed(recreatedTorrent, source);
  TimeToNextPiece(
      recreatedTorrent, root / "recreated", "recreated.bin", recreated,
      [&](swarmlet::CSwarmletCtrl& control) {
        tracker.AddBody("/announce/peer", t::NoPeersReply(), "text/plain");
        const auto from = Clock::now();
        if (!Until(from, [&] { return control.GetRwInfoVal("B_0").empty(); }))
          return Clock::now();  // never suspended: nothing to measure
        const auto suspended = Clock::now();
        times.suspended = Until(suspended, [&] { return !control.GetRwInfoVal("B_0").empty(); });
        const auto back = Clock::now();
        // The suspension comes when twelve pieces are there: the next is the 13th.
        times.recreated = NextPiece(back, root / "recreated" / "recreated.bin", recreated, 12);
        return back;
      });
  return times;
}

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
  std::printf(
      "Swarmlet's BitTorrent task wants four more pieces each 1.5 s tick that finds "
      "its window complete: %d pieces take at least %.0f s.\n",
      static_cast<int>(kFileSize / kPieceSize),
      static_cast<double>(kFileSize / kPieceSize / 4 - 1) * 1.5);

  const ResumeTimes resume = MeasureResume(root, server);
  std::printf("Time to the next piece (16 KiB pieces at 24 KiB/s, seeds that never call out):\n");
  std::printf("  never paused                         %9s\n", Text(resume.never_paused).c_str());
  std::printf("  stopped 2 s, then resumed            %9s  ratio %5s\n",
              Text(resume.resumed).c_str(), Ratio(resume.resumed, resume.never_paused).c_str());
  std::printf("  suspended by the piece window: pause %9s, then created again %9s  ratio %5s\n",
              Text(resume.suspended).c_str(), Text(resume.recreated).c_str(),
              Ratio(resume.recreated, resume.never_paused).c_str());
  fs::remove_all(root);
  return 0;
}
