// Swarmlet's downloads on 127.0.0.1 against plain tools, one run each, as ratios:
//  - BitTorrent: a 64 MB file in 256 KiB pieces, seeded by a plain libtorrent session, fetched
//    by a Swarmlet task and by a plain libtorrent session without piece priorities;
//  - HTTP: the same file from a local range-capable server, by a Swarmlet task and by curl.
// Measured: the time until the first four pieces (the first MiB) are on disk, and until the
// whole file is (for the Swarmlet task, at the pace of its piece window).
// Then the time to the next byte of a BitTorrent task served by seeds that never call out:
// one never paused, one stopped and resumed part way (StopRw, Resum_Rw); the same against
// seeds that hold their connections (TCP only, and TCP and uTP with the closes lost), with a
// new task's first piece and plain libtorrent as references; and one suspended and created
// again by its piece window, whose tracker names its peer only once, served by a libtorrent
// peer and by transmission-cli over TCP only and with uTP (`--suspension`: those cases
// alone); the whole of a 12 MiB file from transmission-cli reachable over uTP only, whose
// task the piece window suspends, against plain libtorrent (`--utp-only`: that case alone).
// Last, the time from pages 1-2 to pages 3-4 of a 24-page pack whose task the piece
// window suspends between them, against the same pack never suspended, at four link speeds
// (`--pages`: that case alone).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <libtorrent/add_torrent_params.hpp>
#include <libtorrent/session.hpp>
#include <libtorrent/torrent_info.hpp>
#include <libtorrent/torrent_status.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "platform/win/user_paths.h"
#include "service/http_server.h"
#include "service/loopback_swarm.h"
#include "service/seed_relay.h"
#include "swarmlet/swarmlet_ctrl.h"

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
  return control.AddRwHttpBt(url, "", folder, "", "", kind, &file, &size, &hash, &comment, "", "",
                             "", "", "", "", "", "", "", "", "", "");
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
  return Measure(start, folder / "swarm.bin", content, [&] { return handle.status().is_seeding; });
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
  char* argv[] = {const_cast<char*>("curl"),
                  const_cast<char*>("-s"),
                  const_cast<char*>("-o"),
                  out.data(),
                  target.data(),
                  nullptr};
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
  Seconds never_paused, resumed;
};

// A task's time to its next piece after a stop and a resume at once, against a seed that
// holds its connections, with its references.
struct HeldSeedTimes {
  Seconds first_piece;  // a new task: call, handshake, unchoke and one piece
  Seconds resumed;      // Swarmlet: StopRw, Resum_Rw
  Seconds plain;        // plain libtorrent, 1 s reconnect time, its peer named again
  Seconds plain_first;  // plain libtorrent's first piece as a new torrent
};

struct RecreateTimes {
  Seconds recreated;  // from the suspension to the next piece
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

// A new task's time to its first piece.
Seconds TimeToFirstPiece(const fs::path& torrent, const fs::path& folder, const std::string& name,
                         const std::string& content) {
  swarmlet::CSwarmletCtrl control(LoopbackSettings());
  control.InitP2P(folder.string(), "", "", "0");
  const auto start = Clock::now();
  AddTask(control, torrent.string(), folder.string(), "BT");
  const Seconds at = NextPiece(start, folder / name, content, 0);
  control.ExitP2P("", "");
  return at;
}

// A plain libtorrent session with a 1 s reconnect time.
lt::session PlainSession() {
  lt::settings_pack pack = swarmlet::test::LoopbackSessionSettings();
  pack.set_int(lt::settings_pack::min_reconnect_time, 1);
  pack.set_bool(lt::settings_pack::close_redundant_connections, false);
  return lt::session(lt::session_params(std::move(pack)));
}

// `torrent` added to `session`, downloading in order into `folder`.
lt::torrent_handle AddPlain(lt::session& session, const fs::path& torrent, const fs::path& folder) {
  lt::add_torrent_params params;
  params.ti = std::make_shared<lt::torrent_info>(torrent.string());
  params.save_path = folder.string();
  params.flags &= ~(lt::torrent_flags::paused | lt::torrent_flags::auto_managed);
  params.flags |= lt::torrent_flags::sequential_download;
  return session.add_torrent(std::move(params));
}

// Plain libtorrent's time to its first piece, its peer named by the tracker.
Seconds PlainFirstPiece(const fs::path& torrent, const fs::path& folder, const std::string& name,
                        const std::string& content) {
  lt::session session = PlainSession();
  const auto start = Clock::now();
  AddPlain(session, torrent, folder);
  return NextPiece(start, folder / name, content, 0);
}

// Plain libtorrent in the same part: paused once kPauseAtPieces pieces are there, resumed
// and given its peer again at once.
Seconds PlainResume(const fs::path& torrent, const fs::path& folder, const std::string& name,
                    const std::string& content, std::uint16_t peer) {
  lt::session session = PlainSession();
  lt::torrent_handle handle = AddPlain(session, torrent, folder);
  const fs::path file = folder / name;
  if (!Until(Clock::now(), [&] { return LeadingPieces(file, content) >= kPauseAtPieces; }))
    return std::nullopt;
  handle.pause();
  handle.resume();
  handle.connect_peer({lt::make_address("127.0.0.1"), peer});
  const auto from = Clock::now();
  return NextPiece(from, file, content, LeadingPieces(file, content));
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
  return times;
}

// A seed that never calls out and refuses a second connection from an address while it
// holds one, behind a relay that loses the uTP closes sent to it: it keeps a closed uTP
// connection for about a minute. `tcp_only`: it speaks no uTP at all.
struct HeldSeed {
  explicit HeldSeed(bool tcp_only, const std::string& client = swarmlet::test::kSeedClient,
                    int rate = kSeedRate)
      : seed(rate, client) {
    seed.NeverCallOut();
    seed.OneConnectionPerAddress();
    if (tcp_only) seed.TcpOnly();
  }
  swarmlet::test::LoopbackSeed seed;
  kxw::service::SeedRelay relay{seed.port()};
};

HeldSeedTimes MeasureHeldSeed(const fs::path& root, kxw::test::HttpServer& tracker, bool tcp_only,
                              unsigned salt) {
  namespace t = swarmlet::test;
  const std::string kind = tcp_only ? "tcp" : "utp";
  const fs::path source = root / ("held-" + kind);
  const std::string content = t::RandomBytes(kSmallSize, salt);
  HeldSeedTimes times;
  const auto round = [&](const std::string& name,
                         const std::function<Seconds(const fs::path&, std::uint16_t)>& measure) {
    HeldSeed held(tcp_only);  // a new seed for each: all its callers share 127.0.0.1
    const std::string announce = "/announce/" + kind + "/" + name;
    tracker.AddBody(announce, t::AnnounceReply(held.relay.port()), "text/plain");
    const fs::path torrent =
        t::MakeTorrent(source / name, {name, content, kSmallPiece, tracker.Url(announce), ""});
    held.seed.Seed(torrent, source / name);
    const Seconds result = measure(torrent, held.relay.port());
    tracker.AddBody(announce, t::NoPeersReply(), "text/plain");
    return result;
  };
  times.first_piece = round("first.bin", [&](const fs::path& torrent, std::uint16_t) {
    return TimeToFirstPiece(torrent, root / kind / "first", "first.bin", content);
  });
  times.resumed = round("resumed.bin", [&](const fs::path& torrent, std::uint16_t) {
    return TimeToNextPiece(torrent, root / kind / "resumed", "resumed.bin", content,
                           [&](swarmlet::CSwarmletCtrl& control) {
                             tracker.AddBody("/announce/" + kind + "/resumed.bin",
                                             t::NoPeersReply(), "text/plain");
                             control.StopRw("B_0");
                             control.Resum_Rw("B_0");
                             return Clock::now();
                           });
  });
  times.plain = round("plain.bin", [&](const fs::path& torrent, std::uint16_t port) {
    return PlainResume(torrent, root / kind / "plain", "plain.bin", content, port);
  });
  return times;
}

// A free TCP port on 127.0.0.1 (free a moment ago).
std::uint16_t FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  std::uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

// transmission-cli as the seed, with uTP on as it ships, no discovery, at the same upload
// rate: a task stopped and resumed at once, and a new task's first piece. It may call a
// peer back once it has learnt its port: it is not kept from calling out. Nothing when the
// program is not installed.
// Runs transmission-cli seeding `torrent` (content in `folder`) on `port`, at the small
// torrents' upload rate, with no discovery; uTP on as it ships unless `utp` is false. Its
// answer runs while it seeds; nothing when the program is not installed.
std::optional<Seconds> WithTransmission(const fs::path& config, const fs::path& folder,
                                        const fs::path& torrent, std::uint16_t port, bool utp,
                                        const std::function<Seconds()>& measure,
                                        int upload_rate = kSeedRate) {
  fs::create_directories(config);
  std::ofstream(config / "settings.json")
      << "{\"dht-enabled\": false, \"lpd-enabled\": false, \"pex-enabled\": false, "
         "\"port-forwarding-enabled\": false, \"utp-enabled\": "
      << (utp ? "true" : "false")
      << ", \"bind-address-ipv4\": \"127.0.0.1\", \"bind-address-ipv6\": \"::1\", "
         "\"rpc-enabled\": false}\n";
  std::string configArg = config.string(), folderArg = folder.string(),
              portArg = std::to_string(port), rate = std::to_string(upload_rate / 1024),
              torrentArg = torrent.string();
  char* argv[] = {const_cast<char*>("transmission-cli"),
                  const_cast<char*>("-g"),
                  configArg.data(),
                  const_cast<char*>("-w"),
                  folderArg.data(),
                  const_cast<char*>("-p"),
                  portArg.data(),
                  const_cast<char*>(upload_rate > 0 ? "-u" : "-U"),
                  upload_rate > 0 ? rate.data() : const_cast<char*>("-U"),
                  const_cast<char*>("-M"),
                  torrentArg.data(),
                  nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const bool started = posix_spawnp(&pid, "transmission-cli", &quiet, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&quiet);
  if (!started) return std::nullopt;
  Pump(3.0);  // it checks its data and starts seeding
  const Seconds result = measure();
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return result;
}

// transmission-cli as the seed, with uTP on as it ships, no discovery, at the same upload
// rate: a task stopped and resumed at once, and a new task's first piece. It may call a
// peer back once it has learnt its port: it is not kept from calling out. Nothing when the
// program is not installed.
HeldSeedTimes MeasureTransmission(const fs::path& root, kxw::test::HttpServer& tracker) {
  namespace t = swarmlet::test;
  HeldSeedTimes times;
  const fs::path source = root / "transmission";
  const std::string content = t::RandomBytes(kSmallSize, 70);
  const auto round = [&](const std::string& name,
                         const std::function<Seconds(const fs::path&)>& measure) -> Seconds {
    const std::uint16_t port = FreePort();
    const std::string announce = "/announce/transmission/" + name;
    tracker.AddBody(announce, t::AnnounceReply(port), "text/plain");
    const fs::path torrent =
        t::MakeTorrent(source, {name, content, kSmallPiece, tracker.Url(announce), ""});
    return WithTransmission(source / (name + ".config"), source, torrent, port, true,
                            [&] { return measure(torrent); })
        .value_or(std::nullopt);
  };
  times.first_piece = round("first.bin", [&](const fs::path& torrent) {
    return TimeToFirstPiece(torrent, root / "transmission-first", "first.bin", content);
  });
  times.plain_first = round("plain.bin", [&](const fs::path& torrent) {
    return PlainFirstPiece(torrent, root / "transmission-plain", "plain.bin", content);
  });
  times.resumed = round("resumed.bin", [&](const fs::path& torrent) {
    return TimeToNextPiece(torrent, root / "transmission-resumed", "resumed.bin", content,
                           [&](swarmlet::CSwarmletCtrl& control) {
                             tracker.AddBody("/announce/transmission/resumed.bin",
                                             t::NoPeersReply(), "text/plain");
                             control.StopRw("B_0");
                             control.Resum_Rw("B_0");
                             return Clock::now();
                           });
  });
  return times;
}

// Waits for the piece window to suspend task B_0, then for the piece after the twelve it
// had (the suspension comes when twelve pieces are there); `next` gets the seconds from the
// suspension to that piece. Answers the moment of the suspension.
Clock::time_point SuspendedThenNextPiece(swarmlet::CSwarmletCtrl& control, const fs::path& file,
                                         const std::string& content, Seconds& next) {
  const auto from = Clock::now();
  if (!Until(from, [&] { return control.GetRwInfoVal("B_0").empty(); }))
    return Clock::now();  // never suspended: nothing to measure
  const auto suspended = Clock::now();
  Until(suspended, [&] { return !control.GetRwInfoVal("B_0").empty(); });
  next = NextPiece(suspended, file, content, 12);
  return suspended;
}

// A task suspended by its piece window and created again nine seconds later, served by a
// peer (no seed by its client text) like the held seed over uTP, named by the tracker once.
RecreateTimes MeasureRecreate(const fs::path& root, kxw::test::HttpServer& tracker) {
  namespace t = swarmlet::test;
  const fs::path source = root / "recreate-source";
  RecreateTimes times;
  HeldSeed peer(false, "Reader 1.0");
  tracker.AddBody("/announce/peer", t::AnnounceReply(peer.relay.port()), "text/plain");
  const std::string recreated = t::RandomBytes(kSmallSize, 67);
  const fs::path recreatedTorrent = t::MakeTorrent(
      source, {"recreated.bin", recreated, kSmallPiece, tracker.Url("/announce/peer"), ""});
  peer.seed.Seed(recreatedTorrent, source);
  TimeToNextPiece(recreatedTorrent, root / "recreated", "recreated.bin", recreated,
                  [&](swarmlet::CSwarmletCtrl& control) {
                    tracker.AddBody("/announce/peer", t::NoPeersReply(), "text/plain");
                    return SuspendedThenNextPiece(control, root / "recreated" / "recreated.bin",
                                                  recreated, times.recreated);
                  });
  return times;
}

// A task suspended by its piece window and created again, served by transmission-cli (a
// real peer by its client text) over TCP only or with uTP on, named by the tracker once:
// seconds from the suspension to the next piece.
Seconds MeasureTransmissionRecreate(const fs::path& root, kxw::test::HttpServer& tracker,
                                    bool utp) {
  namespace t = swarmlet::test;
  const std::string name = utp ? "recreated-utp.bin" : "recreated-tcp.bin";
  const fs::path source = root / "transmission-recreate";
  const std::string content = t::RandomBytes(kSmallSize, utp ? 72 : 71);
  const std::uint16_t port = FreePort();
  const std::string announce = "/announce/transmission-recreate/" + name;
  tracker.AddBody(announce, t::AnnounceReply(port), "text/plain");
  const fs::path torrent =
      t::MakeTorrent(source, {name, content, kSmallPiece, tracker.Url(announce), ""});
  Seconds recreated;
  WithTransmission(source / (name + ".config"), source, torrent, port, utp, [&]() -> Seconds {
    TimeToNextPiece(torrent, root / ("transmission-" + name), name, content,
                    [&](swarmlet::CSwarmletCtrl& control) {
                      tracker.AddBody(announce, t::NoPeersReply(), "text/plain");
                      return SuspendedThenNextPiece(control, root / ("transmission-" + name) / name,
                                                    content, recreated);
                    });
    return recreated;
  });
  return recreated;
}

// A 24-page pack laid out like the reader's: its leading part (header and directory) in the
// first four pieces of 16 KiB, then the pages in order, three pieces each. Pages 1-2 are then
// pieces 4-9 and pages 3-4 pieces 10-15: the suspension, which comes once pieces 0-11 are
// there, falls between them.
constexpr std::size_t kPackLead = 4;
constexpr std::size_t kPiecesPerPage = 3;
constexpr std::size_t kPackPages = 24;

// Leading pieces that hold the leading part and the first `pages` pages.
constexpr std::size_t PagesEnd(std::size_t pages) { return kPackLead + pages * kPiecesPerPage; }

struct PagesTimes {
  Seconds after;   // pages 1-2 on disk -> pages 3-4 on disk
  bool suspended;  // the piece window suspended the task in between
};

// A Swarmlet task fetching the pack from `peer`, which the tracker names until pages 1-2 are
// there and then no more.
PagesTimes PagesThreeFour(const fs::path& torrent, const fs::path& folder,
                          const std::string& content, const std::function<void()>& unlist) {
  swarmlet::CSwarmletCtrl control(LoopbackSettings());
  control.InitP2P(folder.string(), "", "", "0");
  AddTask(control, torrent.string(), folder.string(), "BT");
  const fs::path file = folder / "pack.bin";
  PagesTimes times{std::nullopt, false};
  if (Until(Clock::now(), [&] { return LeadingPieces(file, content) >= PagesEnd(2); })) {
    const auto from = Clock::now();
    unlist();
    times.after = Until(from, [&] {
      times.suspended = times.suspended || control.GetRwInfoVal("B_0").empty();
      return LeadingPieces(file, content) >= PagesEnd(4);
    });
  }
  control.ExitP2P("", "");
  return times;
}

// Pages 3-4 after pages 1-2, served at `rate` bytes a second by a peer like the held seed
// over uTP (`client`: a seed's client text keeps the task from being suspended; a reader's
// does not).
PagesTimes MeasurePages(const fs::path& root, kxw::test::HttpServer& tracker,
                        const std::string& client, int rate, unsigned salt) {
  namespace t = swarmlet::test;
  const std::string name = "pages-" + std::to_string(salt);
  const fs::path source = root / (name + "-source");
  HeldSeed peer(false, client, rate);
  const std::string announce = "/announce/" + name;
  tracker.AddBody(announce, t::AnnounceReply(peer.relay.port()), "text/plain");
  const std::string content =
      t::RandomBytes((kPackLead + kPackPages * kPiecesPerPage) * kSmallPiece, salt);
  const fs::path torrent =
      t::MakeTorrent(source, {"pack.bin", content, kSmallPiece, tracker.Url(announce), ""});
  peer.seed.Seed(torrent, source);
  return PagesThreeFour(torrent, root / name, content,
                        [&] { tracker.AddBody(announce, t::NoPeersReply(), "text/plain"); });
}

// The least time pages 3-4 can take when the task is suspended between them: the nine
// seconds before it is created again, and their six pieces on the link.
double PagesFloor(int rate) {
  return 9.0 + static_cast<double>(2 * kPiecesPerPage * kSmallPiece) / rate;
}

void PrintPages(const fs::path& root, kxw::test::HttpServer& tracker, int rate, unsigned salt) {
  const PagesTimes suspended = MeasurePages(root, tracker, "Reader 1.0", rate, salt);
  const PagesTimes steady =
      MeasurePages(root, tracker, swarmlet::test::kSeedClient, rate, salt + 1);
  std::printf(
      "24-page pack (pieces 0-3 leading part, page k in pieces 3k+1..3k+3: pages 1-2 = pieces "
      "4-9, pages 3-4 = pieces 10-15; 16 KiB at %d KiB/s): pages 1-2 -> 3-4 %9s (%s; target "
      "12 s; pause + their pieces on the link %.3f s) | never suspended %9s | suspended - "
      "never suspended %+.3f s (the pause is 9 s)\n",
      rate / 1024, Text(suspended.after).c_str(),
      suspended.suspended ? "suspended" : "NOT suspended", PagesFloor(rate),
      Text(steady.after).c_str(),
      suspended.after && steady.after ? *suspended.after - *steady.after : 0.0);
}

// The pages case at the link speed of the other small-torrent cases, and at faster links.
void PrintPagesAtRates(const fs::path& root, kxw::test::HttpServer& tracker) {
  unsigned salt = 80;
  for (const int rate : {kSeedRate, 32 * 1024, 40 * 1024, 48 * 1024}) {
    PrintPages(root, tracker, rate, salt);
    salt += 2;
  }
}

// The whole of `content` in `folder`/`name`: its last piece first (the ordered download brings
// it last), then every byte.
bool WholeFileThere(const fs::path& file, const std::string& content, std::size_t piece) {
  std::ifstream in(file, std::ios::binary);
  std::string last(piece, '\0');
  in.seekg(static_cast<std::streamoff>(content.size() - piece));
  return in.read(last.data(), static_cast<std::streamsize>(piece)) &&
         content.compare(content.size() - piece, piece, last) == 0 && WholeOnDisk(file, content);
}

struct UtpOnlyTimes {
  Seconds swarmlet, plain;  // the whole file
  bool suspended = false;   // the piece window suspended the Swarmlet task
};

// transmission-cli, with no upload limit, reachable over uTP only (a relay in front of it
// refuses TCP and passes uTP, closes included), named by the tracker: the whole 12 MiB file in
// 256 KiB pieces by a Swarmlet task, which its piece window suspends once 12 pieces are
// there, and by plain libtorrent. Each gets a transmission-cli of its own: one refuses a
// second connection from an address while it holds one.
UtpOnlyTimes MeasureUtpOnlyTransmission(const fs::path& root, kxw::test::HttpServer& tracker) {
  namespace t = swarmlet::test;
  constexpr int kPiece = 256 * 1024;
  const std::string content = t::RandomBytes(12u << 20, 73);
  UtpOnlyTimes times;
  const auto seeded = [&](const std::string& name,
                          const std::function<Seconds(const fs::path&, const fs::path&)>& fetch) {
    const fs::path source = root / ("utp-only-" + name);
    const std::uint16_t port = FreePort();
    kxw::service::SeedRelay relay(port, {false, false});
    const std::string announce = "/announce/utp-only/" + name;
    tracker.AddBody(announce, t::AnnounceReply(relay.port()), "text/plain");
    const fs::path torrent =
        t::MakeTorrent(source, {"utp-only.bin", content, kPiece, tracker.Url(announce), ""});
    return WithTransmission(
               source / "config", source, torrent, port, true,
               [&] { return fetch(torrent, root / ("utp-only-" + name + "-fetched")); }, 0)
        .value_or(std::nullopt);
  };
  times.swarmlet = seeded("swarmlet", [&](const fs::path& torrent, const fs::path& folder) {
    swarmlet::CSwarmletCtrl control(LoopbackSettings());
    control.InitP2P(folder.string(), "", "", "0");
    const auto start = Clock::now();
    AddTask(control, torrent.string(), folder.string(), "BT");
    const Seconds whole = Until(start, [&] {
      times.suspended = times.suspended || control.GetRwInfoVal("B_0").empty();
      return WholeFileThere(folder / "utp-only.bin", content, kPiece);
    });
    control.ExitP2P("", "");
    return whole;
  });
  times.plain = seeded("plain", [&](const fs::path& torrent, const fs::path& folder) {
    lt::session session = PlainSession();
    const auto start = Clock::now();
    AddPlain(session, torrent, folder);
    return Until(start, [&] { return WholeFileThere(folder / "utp-only.bin", content, kPiece); });
  });
  return times;
}

void PrintUtpOnly(const fs::path& root, kxw::test::HttpServer& tracker) {
  const UtpOnlyTimes times = MeasureUtpOnlyTransmission(root, tracker);
  std::printf(
      "transmission-cli over uTP only (TCP refused), 12 MiB in 256 KiB pieces, whole file: "
      "Swarmlet %9s (%s) | plain libtorrent %9s | ratio %5s (target <= 2)\n",
      Text(times.swarmlet).c_str(), times.suspended ? "suspended" : "NOT suspended",
      Text(times.plain).c_str(), Ratio(times.swarmlet, times.plain).c_str());
}

// Suspension by the piece window -> next piece, against a libtorrent peer and against
// transmission-cli over TCP and with uTP.
void PrintSuspension(const fs::path& root, kxw::test::HttpServer& tracker) {
  const RecreateTimes recreate = MeasureRecreate(root, tracker);
  const Seconds tcp = MeasureTransmissionRecreate(root, tracker, false);
  const Seconds utp = MeasureTransmissionRecreate(root, tracker, true);
  const auto row = [](const char* peer, const Seconds& next) {
    std::printf("  %-38s %9s (pause + %.3f s; target: pause + 1.5 s)\n", peer, Text(next).c_str(),
                next ? *next - 9.0 : 0.0);
  };
  std::printf("Suspended by the piece window (the pause is 9 s): suspension to next piece\n");
  row("libtorrent peer (TCP and uTP, held)", recreate.recreated);
  row("transmission-cli, TCP only", tcp);
  row("transmission-cli, TCP and uTP", utp);
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const fs::path root = fs::path(win::TempDir()) / ("swarmlet-bench-" + std::to_string(getpid()));
  fs::remove_all(root);
  const fs::path source = root / "source";
  if (argc > 1 && std::string(argv[1]) == "--suspension") {  // only suspension -> next piece
    kxw::test::HttpServer tracker;
    PrintSuspension(root, tracker);
    fs::remove_all(root);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--utp-only") {  // only the uTP-only seed
    kxw::test::HttpServer tracker;
    PrintUtpOnly(root, tracker);
    fs::remove_all(root);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--pages") {  // only the pack's pages 3-4
    kxw::test::HttpServer tracker;
    PrintPagesAtRates(root, tracker);
    fs::remove_all(root);
    return 0;
  }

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
      "Swarmlet's BitTorrent task wants four more pieces each time its window is complete: "
      "%d pieces in %d steps.\n",
      static_cast<int>(kFileSize / kPieceSize), static_cast<int>(kFileSize / kPieceSize / 4));

  const ResumeTimes resume = MeasureResume(root, server);
  std::printf("Time to the next piece (16 KiB pieces at 24 KiB/s, seeds that never call out):\n");
  std::printf("  never paused                         %9s\n", Text(resume.never_paused).c_str());
  std::printf("  stopped 2 s, then resumed            %9s  ratio %5s\n",
              Text(resume.resumed).c_str(), Ratio(resume.resumed, resume.never_paused).c_str());
  std::printf(
      "Seeds that also refuse a second connection from an address while they hold one "
      "(uTP closes lost: held about a minute); stopped and resumed at once:\n");
  for (bool tcp_only : {true, false}) {
    const HeldSeedTimes held = MeasureHeldSeed(root, server, tcp_only, tcp_only ? 68 : 69);
    std::printf(
        "  %-20s new task's first piece %9s | resumed: Swarmlet %9s, plain libtorrent "
        "%9s | Swarmlet - first piece %+.3f s\n",
        tcp_only ? "TCP-only seed" : "TCP and uTP seed", Text(held.first_piece).c_str(),
        Text(held.resumed).c_str(), Text(held.plain).c_str(),
        held.resumed && held.first_piece ? *held.resumed - *held.first_piece : 0.0);
  }
  const HeldSeedTimes transmission = MeasureTransmission(root, server);
  std::printf("  %-20s new task's first piece %9s (plain libtorrent %9s) | resumed: Swarmlet %9s\n",
              "transmission-cli", Text(transmission.first_piece).c_str(),
              Text(transmission.plain_first).c_str(), Text(transmission.resumed).c_str());
  PrintSuspension(root, server);
  PrintUtpOnly(root, server);
  PrintPagesAtRates(root, server);
  fs::remove_all(root);
  return 0;
}
