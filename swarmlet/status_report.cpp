/*
 * Builds the status text of a BitTorrent task from figures already collected. A fixed list of
 * labelled lines is joined by CRLF, then each peer adds one CRLF-ended line, then each file adds a
 * line with a CRLF in front. Sizes go through FormatByteSize and the share rate through "%.4g" by
 * to_chars, so digits ignore the host's locale.
 */
#include "swarmlet/status_report.h"

#include <algorithm>
#include <charconv>

#include "common/ascii_case.h"
#include "swarmlet/progress_text.h"

namespace swarmlet {

namespace {

constexpr const char* kLineBreak = "\r\n";

std::string Number(long long value) { return std::to_string(value); }

// A ratio as "%.4g" writes it in the C locale.
std::string Ratio(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 4);
  return std::string(buffer, result.ptr);
}

std::string SwarmLine(const bt::PeerNums& n) {
  // The totals line appears only when both swarm counts are known; -1 in either falls back to the
  // online and connected line.
  if (n.completed != -1 && n.downloading != -1) {
    return "共" + Number(n.downloading + n.completed) + "人下载过该文件，其中" +
           Number(n.completed) + "人已经完成, 当前在线 " + Number(n.peers_online) + " 用户，其中" +
           Number(n.seeds_online) + "个种子； 已经连接上 " + Number(n.peers_connected) +
           " 用户, 连接上 " + Number(n.seeds_connected) + " 种子";
  }
  return "当前在线 " + Number(n.peers_online) + " 用户，其中" + Number(n.seeds_online) +
         "个种子； 已经连接上 " + Number(n.peers_connected) + " 用户, " +
         Number(n.seeds_connected) + " 种子";
}

std::string PeerLine(const bt::PeerInfo& peer) {
  return "IP:" + peer.address + "客户端:" + peer.client +
         "下载字节:" + FormatByteSize(static_cast<std::int64_t>(peer.downloaded)) + ", " +
         FormatByteSize(peer.download_speed) + "/s" +
         "上传字节:" + FormatByteSize(static_cast<std::int64_t>(peer.uploaded)) + ", " +
         FormatByteSize(peer.upload_speed) + "/s" + kLineBreak;
}

// The part of the path after its last "/", or the whole path when that part is empty.
std::string FileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // A path ending in "/" is returned whole rather than as an empty name; backslashes are not
  // split.
  if (slash == std::string::npos || slash + 1 == path.size()) return path;
  return path.substr(slash + 1);
}

}  // namespace

std::string SpacedInfoHash(const std::string& hash) {
  std::string text = kxw::ToAsciiUpper(hash);
  // Each offset counts the spaces already inserted, so a 40-character hash becomes five groups of
  // eight. A shorter text gets its remaining spaces at the end.
  for (std::size_t at : {8u, 17u, 26u, 35u})
    text.insert(std::min<std::size_t>(at, text.size()), 1, ' ');
  return text;
}

std::string BtStatusReport(const BtStatusFigures& f) {
  const std::vector<std::string> lines = {
      "Info Hash:" + SpacedInfoHash(f.info_hash.value_or("Info Hash:")),
      "文件分块信息:" + Number(f.piece_count) + " x " + FormatByteSize(f.piece_size),
      "上传情况:",
      "速度：[" + FormatByteSize(f.upload_speed) + "/s]  共上传：[" + FormatByteSize(f.uploaded) +
          "]  分享率：[" + Ratio(f.share_rate) + "]",
      "种子和普通用户情况:",
      SwarmLine(f.peer_nums),
      "内核整体情况如下：",
      "DHT:已启动 （连接上：" + Number(f.kernel.dht_nodes) + "， 缓存： " +
          Number(f.kernel.dht_cached_nodes) + "）",
      "端口:" + Number(f.kernel.listen_port),
      "总下载字节数:" + FormatByteSize(f.kernel.total_downloaded),
      "总上传字节数:" + FormatByteSize(f.kernel.total_uploaded),
      "总下载速度:" + FormatByteSize(f.kernel.download_speed),
      "总上传速度:" + FormatByteSize(f.kernel.upload_speed),
  };
  std::string report;
  for (const std::string& line : lines) {
    if (!report.empty()) report += kLineBreak;
    report += line;
  }
  // Ends the last fixed line, so the peer lines that follow start fresh; file lines instead carry
  // their break in front.
  report += kLineBreak;
  if (f.peers) {
    for (const bt::PeerInfo& peer : *f.peers) report += PeerLine(peer);
  }
  for (const auto& file : f.files) {
    report += kLineBreak;
    report += "文件名:" + FileName(file.path) + "  文件大小:" + FormatByteSize(file.size);
  }
  return report;
}

}  // namespace swarmlet
