// Reading torrent files for the BitTorrent engine: loading and checking, the info hash and
// comment texts, the real (non-padding) files, and renaming a torrent's file or top folder.
#pragma once

#include <libtorrent/torrent_info.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bt {

struct TorrentFile {
  std::shared_ptr<libtorrent::torrent_info> info;
  std::string comment;  // UTF-8: a comment that is not valid UTF-8 is read as GBK
};

// The torrent in `path`, or nothing when it cannot be read or is not a valid torrent.
std::optional<TorrentFile> LoadTorrent(const std::string& path);

// The v1 info hash in lower-case hex; a v2-only torrent gives its v2 hash cut to 20 bytes.
std::string InfoHashText(const libtorrent::torrent_info& torrent);

// The files that hold content (alignment padding left out), in torrent order.
std::vector<libtorrent::file_index_t> ContentFiles(const libtorrent::torrent_info& torrent);

// Bytes of content (alignment padding left out).
std::int64_t ContentSize(const libtorrent::torrent_info& torrent);

// Gives the single file, or the top folder of a multi-file torrent, the name `name`.
// False when `name` is not one plain file name.
bool RenameTop(libtorrent::torrent_info& torrent, const std::string& name);

}  // namespace bt
