/*
 * Reads and checks torrent files and derives what the engine shows of them. LoadTorrent reads the
 * whole file under a size cap and decodes it within libtorrent's decode limits. It builds a
 * torrent_info and takes the comment, converting text that is not UTF-8 from GBK. The other
 * functions work on a loaded torrent_info. ContentFiles drops padding files and feeds ContentSize
 * and NameFiles. NameFiles renames entries in place, only after checking every new name.
 */
#include "platform/bt/torrent_file.h"

#include <libtorrent/bdecode.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

#include "common/ascii_case.h"
#include "common/codepage.h"
#include "platform/bt/bt_log.h"
#include "platform/bt/engine.h"

namespace bt {

namespace lt = libtorrent;

namespace {

// Checks byte structure only: the lead byte's high bits give the sequence length, and each
// following byte must match 10xxxxxx. For example, C3 A9 passes (C3>>5 is 6, so the length is 2),
// and FF fails (FF>>3 is 1F, so the length is 0). An empty string passes.
bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xe  ? 3
                         : (lead >> 3) == 0x1e ? 4
                                               : 0;
    // A sequence cut off at the end of the text fails here instead of reading past it.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
    i += length;
  }
  return true;
}

// Rejects control bytes and both slash kinds, so the name cannot reach into or out of a folder.
// Bytes from 0x80 up pass, so UTF-8 names are allowed.
bool IsPlainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == '/' || c == '\\') return false;
  return true;
}

}  // namespace

std::optional<TorrentFile> LoadTorrent(const std::string& path) try {
  lt::load_torrent_limits limits;
  // The same cap bounds both the read below and the torrent_info parse.
  limits.max_buffer_size = static_cast<int>(kMaxTorrentFileBytes);
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  char chunk[65536];
  // The last read falls short and fails, but gcount still holds its bytes, so the tail is
  // appended. A file that cannot be opened leaves `bytes` empty, and the decode below rejects it.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    // Gives up as soon as the cap is passed, so an oversized file is never read in full.
    if (bytes.size() > static_cast<std::size_t>(limits.max_buffer_size)) return std::nullopt;
  }
  lt::error_code error;
  lt::bdecode_node root =
      lt::bdecode(bytes, error, nullptr, limits.max_decode_depth, limits.max_decode_tokens);
  // A bare integer, string or list decodes without error, but only a dictionary can be a torrent.
  if (error || root.type() != lt::bdecode_node::dict_t) {
    qCDebug(lcBt) << "not a torrent file:" << path.c_str() << error.message().c_str();
    return std::nullopt;
  }
  TorrentFile torrent;
  torrent.info = std::make_shared<lt::torrent_info>(root, limits);  // throws when invalid
  if (!torrent.info->is_valid()) return std::nullopt;
  // libtorrent replaces what is not UTF-8; older tools wrote comments in GBK.
  std::string comment(root.dict_find_string_value("comment.utf-8"));
  if (comment.empty()) comment = std::string(root.dict_find_string_value("comment"));
  torrent.comment = IsUtf8(comment) ? comment : kxw::FromGbk(comment);
  return torrent;
} catch (const std::exception& error) {
  qCDebug(lcBt) << "not a torrent file:" << path.c_str() << error.what();
  return std::nullopt;
}

std::string InfoHashText(const lt::torrent_info& torrent) {
  const lt::info_hash_t& hashes = torrent.info_hashes();
  // A hybrid or v1 torrent gives its v1 hash. Each byte becomes two digits, high nibble first: a
  // byte of 0x3a becomes "3a", and 20 bytes give 40 characters.
  lt::sha1_hash hash = hashes.has_v1() ? hashes.v1 : hashes.get_best();
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (char byte : hash) {
    text += kDigits[(static_cast<unsigned char>(byte) >> 4) & 0xf];
    text += kDigits[static_cast<unsigned char>(byte) & 0xf];
  }
  return text;
}

std::vector<lt::file_index_t> ContentFiles(const lt::torrent_info& torrent) {
  std::vector<lt::file_index_t> files;
  const lt::file_storage& storage = torrent.files();
  for (lt::file_index_t index : storage.file_range())
    if (!storage.pad_file_at(index)) files.push_back(index);
  return files;
}

std::int64_t ContentSize(const lt::torrent_info& torrent) {
  std::int64_t size = 0;
  // For example, a 1000-byte file, a padding file and a 500-byte file give 1500.
  for (lt::file_index_t index : ContentFiles(torrent)) size += torrent.files().file_size(index);
  return size;
}

bool HoldsLink(const lt::torrent_info& torrent) {
  const lt::file_storage& storage = torrent.files();
  for (lt::file_index_t index : storage.file_range())
    if (storage.file_flags(index) & lt::file_storage::flag_symlink) return true;
  return false;
}

bool NameFiles(lt::torrent_info& torrent, const std::string& name) {
  if (!IsPlainName(name)) return false;
  const lt::file_storage& storage = torrent.files();
  const std::vector<lt::file_index_t> files = ContentFiles(torrent);
  // With one content file, any padding files keep their names.
  if (files.size() == 1) {
    torrent.rename_file(files.front(), name);
    return true;
  }
  const std::filesystem::path named(name);
  // "Book.KXW" gives folder "Book" and extension ".KXW". A name such as "..kxw" gives the stem
  // ".", which the next check rejects.
  const std::string folder = named.has_extension() ? named.stem().string() : name;
  if (!IsPlainName(folder)) return false;
  const std::string extension = kxw::ToAsciiUpper(named.extension().string());
  std::set<std::string> taken;
  // When `name` has no extension, packNamed starts true, so no file takes `name` and every file
  // keeps its own file name.
  bool packNamed = extension.empty();
  std::vector<std::pair<lt::file_index_t, std::string>> names;
  for (lt::file_index_t index : files) {
    std::string own = std::filesystem::path(storage.file_path(index)).filename().string();
    // Only the first matching file takes `name`. Later files with that extension keep their own
    // names.
    if (!packNamed &&
        kxw::ToAsciiUpper(std::filesystem::path(own).extension().string()) == extension) {
      own = name;
      packNamed = true;
    }
    // Folders are dropped, so "a/p.png" and "b/p.png" collide and the call fails. The comparison
    // is case-sensitive.
    if (!IsPlainName(own) || !taken.insert(own).second) return false;
    names.emplace_back(index, folder + "/" + own);
  }
  // Renames happen only after every name has passed, so a failure above leaves the torrent
  // untouched.
  for (const auto& [index, path] : names) torrent.rename_file(index, path);
  return true;
}

}  // namespace bt
