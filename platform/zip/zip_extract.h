// Extraction of a password-protected zip archive into a folder, all or nothing.
//
// Every member is checked before anything is written: a name that is absolute, holds a ".."
// part, is a link or a special file, or would land outside the folder refuses the whole
// archive, and so does a file member that is not encrypted, carries no encryption header or
// holds too little data to prove the password (only what the password opens is taken: each
// member's header must decrypt to its check value and its data to its check value; a member
// encrypted the traditional way must hold at least 4 bytes, since for less its check values
// leave a header made without the password a chance of 1 in 65,536 or better), or members
// that together hold more than the caller's limit or the free space of the folder's file
// system. A member is never read past the size its entry declares. Stored folders are not
// made: a folder is made only to hold a file that the archive installs, never where something
// other than a folder stands and never under a name of a database's side file ("-journal",
// "-wal", "-shm": such a file refuses the archive). The members are extracted into a staging folder
// beside the destination (inside it when nothing can be made beside it) and moved in only when
// every member extracted whole; a failure while moving puts back what was replaced and removes
// the folders made. A failed archive, or one without files, therefore leaves the destination
// as it was.
//
// Names are read as stored: UTF-8 when the archive marks them so, else code page 936.
// Executable bits stored by a Unix zipper are kept; other modes come from the umask.
// Any thread; one call touches only its own archive and folders.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kxw::zip {

enum class ExtractError {
  kNone,
  kOpen,                // not a readable zip archive
  kUnsafeMember,        // a name or member type that could write outside the folder
  kRead,                // a member did not decrypt or decompress (wrong password, damage)
  kWrite,               // the staging folder could not be written
  kInstall,             // the extracted files could not be moved into the folder
  kNotEncrypted,        // a file member is stored without encryption
  kNoEncryptionHeader,  // a file member flagged encrypted lacks the header the password opens
  kUnproven,            // a file member holds too little data to prove the password
  kForbiddenFolder,     // a file member needs a folder named as a database's side file
  kTooLarge,            // the members hold more than the limit or the free space
  kStopped,             // the caller asked the extraction to stop
};

struct ExtractLimits {
  // The most bytes that all members may hold together, once extracted.
  std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max();
  // When set and true, the extraction stops at the next block and installs nothing.
  const std::atomic<bool>* stop = nullptr;
};

struct ExtractResult {
  ExtractError error = ExtractError::kNone;
  // The files installed, as relative paths with "/" (folders not listed).
  std::vector<std::string> files;
  bool ok() const { return error == ExtractError::kNone; }
};

// Extracts every file member of `archive` over `folder` (files are replaced, the folders that
// hold them made).
ExtractResult ExtractAll(const std::string& archive, const std::string& folder,
                         const std::string& password, const ExtractLimits& limits = {});

// The member name as a relative path inside the destination ("\" read as "/", "." and empty
// parts dropped, a folder's trailing "/" kept), or nothing when it is absolute, names a
// drive, holds "..", a control character, or nothing at all.
std::optional<std::string> SafeMemberPath(std::string_view name);

}  // namespace kxw::zip
