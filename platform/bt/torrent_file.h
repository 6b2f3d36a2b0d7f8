// Reading torrent files for the BitTorrent engine: loading and checking, the info hash and
// comment texts, the real (non-padding) files, and naming a torrent's files.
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

// True when the torrent holds a link (a file that libtorrent would make a symbolic link).
bool HoldsLink(const libtorrent::torrent_info& torrent);

// Names the torrent's files after `name`, one plain file name, whatever the torrent calls
// them: a single file becomes `name`. The files of a multi-file torrent go side by side into
// one folder, `name` without its extension, each under its own file name (the folders inside
// the torrent are dropped: a pack's reader looks for its page files beside it); the first
// whose extension is that of `name` (in any letter case), the pack, becomes `name`. False,
// and nothing renamed, when `name` is not one plain file name or two files would get one
// name.
bool NameFiles(libtorrent::torrent_info& torrent, const std::string& name);

}  // namespace bt
