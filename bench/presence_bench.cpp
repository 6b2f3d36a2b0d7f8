// The buffering poll of a pack that is still downloading, on a 200 MB pack whose leading
// length is out of range (so only the whole file's presence can make it ready), filled in
// random 16 KiB blocks as a BitTorrent engine fills it: the mean cost of one poll (the
// readiness check as the document runs it, remembering the blocks found present), against
// one read of a leading part of 10 MiB (what a poll of a pack in range reads) and against
// the poll that reads the file anew each time. Each figure is one run; the file stays in
// the page cache, so the times are those of reading memory, and the bytes read are given.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/pack_format.h"
#include "reader/document/presence.h"
#include "reader/document/readiness.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kBlock = pagrin::kPresenceBlock;
constexpr std::int64_t kPackBytes = 200 * 1000 * 1000 / kBlock * kBlock;  // whole blocks
constexpr int kPolls = 400;  // the blocks arrive over this many polls

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

class Pack {
 public:
  explicit Pack(const std::string& path) : path_(path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd_ < 0 || ftruncate(fd_, kPackBytes) != 0) throw std::runtime_error("no pack file");
  }
  ~Pack() { close(fd_); }

  // Block i arrives: bytes that are never all zero; block 0 holds the header.
  void Arrive(std::int64_t block) {
    std::vector<std::uint8_t> bytes(kBlock, 0x5A);
    if (block == 0) {
      kxw::PackHeader header{};
      header.documentType = kxw::kDjvuInPack;
      header.pageCount = 40;
      header.totalLength = static_cast<std::int32_t>(kPackBytes);
      header.leadingLength = 20 * 1024 * 1024;  // beyond the 10 MiB that is tested in parts
      std::memcpy(bytes.data(), &header, sizeof header);
    }
    if (pwrite(fd_, bytes.data(), bytes.size(), block * kBlock) != kBlock)
      throw std::runtime_error("write failed");
  }

 private:
  std::string path_;
  int fd_ = -1;
};

struct PollFigures {
  double meanMs = 0;
  double maxMs = 0;
  double meanMiB = 0;  // read by one poll
  bool ready = false;
};

// Fills the pack in a random order of blocks (the first three first, as the engine asks for
// the header's pieces first), or in order, polling after each share of them.
PollFigures RunPolls(const std::string& path, bool remember, bool inOrder) {
  Pack pack(path);
  const std::int64_t blocks = kPackBytes / kBlock;
  std::vector<std::int64_t> order(static_cast<std::size_t>(blocks));
  std::iota(order.begin(), order.end(), 0);
  if (!inOrder) std::shuffle(order.begin() + 3, order.end(), std::mt19937(20110213));
  pagrin::KnownBlocks known;
  PollFigures figures;
  double total = 0;
  std::size_t next = 0;
  for (int poll = 1; poll <= kPolls; ++poll) {
    const std::size_t until = static_cast<std::size_t>(blocks * poll / kPolls);
    for (; next < until; ++next) pack.Arrive(order[next]);
    const Clock::time_point start = Clock::now();
    const pagrin::Readiness r = pagrin::CheckPackReadiness(
        path, fs::path(path).parent_path().string(), remember ? &known : nullptr);
    const double ms = Milliseconds(Clock::now() - start);
    total += ms;
    figures.maxMs = std::max(figures.maxMs, ms);
    figures.ready = r.ready;
  }
  figures.meanMs = total / kPolls;
  figures.meanMiB = remember ? known.BytesRead() / 1048576.0 / kPolls : 0;
  return figures;
}

double LeadingPartRead(const std::string& path) {
  // The median of several reads of 10 MiB, the file in the page cache.
  std::vector<double> times;
  for (int i = 0; i < 9; ++i) {
    const Clock::time_point start = Clock::now();
    if (!pagrin::IsRangeDownloaded(path, 0, 10 * 1024 * 1024)) throw std::runtime_error("missing");
    times.push_back(Milliseconds(Clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "presence-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path folder(pattern);
  const std::string path = (folder / "pack.KXW").string();
  try {
    const double leading = [&] {
      RunPolls(path, false, true);
      return LeadingPartRead(path);
    }();
    std::printf(
        "presence_bench: a %.0f MB pack arriving in 16 KiB blocks over %d polls, "
        "leading length out of range\n",
        kPackBytes / 1e6, kPolls);
    std::printf("  one read of a 10 MiB leading part               %8.3f ms\n", leading);
    for (const bool inOrder : {false, true}) {
      const PollFigures remembered = RunPolls(path, true, inOrder);
      const PollFigures anew = RunPolls(path, false, inOrder);
      std::printf(" blocks arriving %s:\n", inOrder ? "in order" : "in random order");
      std::printf(
          "  one poll, blocks remembered   mean %8.3f ms (ratio to the leading part %.3f), "
          "longest %8.3f ms, %.2f MiB read a poll; ready at the end: %s\n",
          remembered.meanMs, remembered.meanMs / leading, remembered.maxMs, remembered.meanMiB,
          remembered.ready ? "yes" : "no");
      std::printf("  one poll reading anew (before) mean %8.3f ms (ratio %.3f), longest %8.3f ms\n",
                  anew.meanMs, anew.meanMs / leading, anew.maxMs);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "presence_bench: %s\n", error.what());
    fs::remove_all(folder);
    return 1;
  }
  fs::remove_all(folder);
  return 0;
}
