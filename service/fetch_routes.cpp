#include "service/fetch_routes.h"

#include <stdlib.h>

#include <charconv>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "service/loopback_swarm.h"
#include "service/service_routes.h"

namespace kxw::service {
namespace {

namespace fs = std::filesystem;

// A path of the request inside the data folder, or nothing when it would leave it.
std::optional<fs::path> InsideData(const fs::path& dataFolder, const std::string& path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  const fs::path relative = fs::path(path.substr(1)).lexically_normal();
  if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") return std::nullopt;
  return dataFolder / relative;
}

// The piece size a seed request asks for: 0 (the one a publisher's tool would choose for
// the file) when it names none, else a power of two from 16 KiB to 16 MiB; nothing for any
// other text.
std::optional<int> PieceSize(const std::string& text) {
  constexpr int kSmallest = 16 * 1024, kLargest = 16 * 1024 * 1024;
  if (text.empty()) return 0;
  int size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (error != std::errc() || end != text.data() + text.size() || size < kSmallest ||
      size > kLargest || (size & (size - 1)) != 0)
    return std::nullopt;
  return size;
}

// The seed and the folder where it keeps the content it seeds; made on first use.
class Swarm {
 public:
  explicit Swarm(fs::path dataFolder) : data_(std::move(dataFolder)) {}
  ~Swarm() {
    seed_.reset();
    std::error_code ignored;
    if (!content_.empty()) fs::remove_all(content_, ignored);
  }

  HttpReply Announce() {
    std::lock_guard lock(mutex_);
    if (!seed_) return TextReply(NoPeersReply());
    return TextReply(AnnounceReply(seed_->port()));
  }

  // The seed's upload limit in bytes a second (0: none), also for a seed started later.
  HttpReply Limit(const HttpRequest& request) {
    const std::string text = request.Query("bps");
    int bps = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bps);
    if (error != std::errc() || end != text.data() + text.size() || bps < 0)
      return TextReply("bad request\n", 400);
    std::lock_guard lock(mutex_);
    limit_ = bps;
    if (seed_) seed_->SetUploadLimit(limit_);
    return TextReply("ok\n");
  }

  HttpReply Seed(const HttpServer& server, const HttpRequest& request) {
    const auto file = InsideData(data_, request.Query("file"));
    const auto torrent = InsideData(data_, request.Query("torrent"));
    std::error_code error;
    const std::optional<int> pieceSize = PieceSize(request.Query("piece"));
    if (!file || !torrent || !pieceSize || !fs::is_regular_file(*file, error))
      return TextReply("bad request\n", 400);
    std::lock_guard lock(mutex_);
    if (!Start()) return TextReply("no seed\n", 500);
    std::ostringstream content;
    content << std::ifstream(*file, std::ios::binary).rdbuf();
    // Each seeded file gets a folder of its own, so that two files of one name can both be
    // seeded.
    const fs::path folder = content_ / std::to_string(++count_);
    TorrentSpec spec;
    spec.name = file->filename().string();
    spec.content = content.str();
    spec.announce_url = server.Url(kAnnouncePath);
    spec.comment = request.Query("comment");
    spec.piece_size = *pieceSize;
    const fs::path made = MakeTorrent(folder, spec);
    fs::create_directories(torrent->parent_path(), error);
    fs::copy_file(made, *torrent, fs::copy_options::overwrite_existing, error);
    if (error) return TextReply("cannot write the torrent\n", 500);
    seed_->Seed(made, folder);
    return TextReply(InfoHash(made) + "\n");
  }

 private:
  bool Start() {
    if (seed_) return true;
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/standin-seed-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    content_ = pattern;
    seed_ = std::make_unique<LoopbackSeed>(limit_);
    return true;
  }

  const fs::path data_;
  std::mutex mutex_;
  fs::path content_;
  std::unique_ptr<LoopbackSeed> seed_;
  int count_ = 0;
  int limit_ = 0;
};

}  // namespace

void RegisterFetchRoutes(HttpServer& server, const fs::path& dataFolder) {
  auto swarm = std::make_shared<Swarm>(dataFolder);
  server.AddHandler(kAnnouncePath, [swarm](const HttpRequest&) { return swarm->Announce(); });
  server.AddHandler(
      std::string(kControlPrefix) + "seed",
      [swarm, &server](const HttpRequest& request) { return swarm->Seed(server, request); });
  server.AddHandler(std::string(kControlPrefix) + "seedlimit",
                    [swarm](const HttpRequest& request) { return swarm->Limit(request); });
}

}  // namespace kxw::service
