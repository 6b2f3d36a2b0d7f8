#include "platform/zip/zip_extract.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "common/codepage.h"

namespace kxw::zip {
namespace {

namespace fs = std::filesystem;

// The least data with which a member encrypted the traditional way proves the password: its
// CRC-32 then checks 32 bits.
constexpr zip_uint64_t kTraditionalProofBytes = 4;

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct MemberCloser {
  void operator()(zip_file_t* member) const { zip_fclose(member); }
};
using Member = std::unique_ptr<zip_file_t, MemberCloser>;

// One member to extract.
struct Entry {
  zip_uint64_t index = 0;
  std::string path;  // relative, "/"-separated; a folder ends with "/"
  bool executable = false;
  zip_uint64_t size = 0;  // as the entry declares it
};

bool HasHighBytes(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return true;
  return false;
}

// The stored name as UTF-8: unchanged when it is ASCII or flagged UTF-8 (the strict reading
// then gives the same bytes), else converted from code page 936.
std::string MemberName(zip_t* archive, zip_uint64_t index) {
  const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
  if (!raw) return {};
  const std::string bytes = raw;
  if (!HasHighBytes(bytes)) return bytes;
  const char* strict = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
  if (strict && bytes == strict) return bytes;
  return FromGbk(bytes);
}

// Reads the member's Unix mode when a Unix zipper stored one: links and special files are
// refused; `executable` tells whether any execute bit is set.
bool AcceptableType(zip_t* archive, zip_uint64_t index, bool& executable) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  executable = false;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  if (system != ZIP_OPSYS_UNIX) return true;
  const mode_t mode = static_cast<mode_t>(attributes >> 16);
  const mode_t type = mode & S_IFMT;
  if (type != 0 && type != S_IFREG && type != S_IFDIR) return false;
  executable = (mode & 0111) != 0;
  return true;
}

bool IsInside(const fs::path& path, const fs::path& root) {
  const auto rel = path.lexically_relative(root);
  return !rel.empty() && *rel.begin() != "..";
}

// A new folder named after `base` plus a random suffix, made 0700 by mkdtemp.
std::optional<fs::path> MakeUniqueFolder(const fs::path& base) {
  std::string pattern = base.string() + "-XXXXXX";
  if (!mkdtemp(pattern.data())) return std::nullopt;
  return fs::path(pattern);
}

bool SameDevice(const fs::path& a, const fs::path& b) {
  struct stat sa {
  }, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// The staging folder: beside `folder` when one can be made there on the same file system
// (so that moving in is a rename), else a hidden folder inside it.
std::optional<fs::path> MakeStaging(const fs::path& folder, const char* what) {
  const fs::path beside = folder.parent_path() / ("." + folder.filename().string() + "." + what);
  if (auto made = MakeUniqueFolder(beside)) {
    if (SameDevice(*made, folder)) return made;
    std::error_code ignored;
    fs::remove_all(*made, ignored);
  }
  return MakeUniqueFolder(folder / (std::string(".") + what));
}

class TreeRemover {
 public:
  explicit TreeRemover(fs::path path) : path_(std::move(path)) {}
  ~TreeRemover() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// What an encrypted member's stored data holds besides the member's own bytes: the header
// that only the password decrypts to its check value (the traditional method's 12 bytes; the
// AES methods' salt and password check) and the AES methods' authentication code. Nothing for
// a method that cannot be decrypted here.
std::optional<zip_uint64_t> EncryptionOverhead(zip_uint16_t method) {
  switch (method) {
    case ZIP_EM_TRAD_PKWARE:
      return 12;
    case ZIP_EM_AES_128:
      return 8 + 2 + 10;
    case ZIP_EM_AES_192:
      return 12 + 2 + 10;
    case ZIP_EM_AES_256:
      return 16 + 2 + 10;
    default:
      return std::nullopt;
  }
}

// True when a file of this name may be a database's side file (SQLite's journal, write-ahead
// log or shared memory): a folder there would stop the database from opening.
bool IsDatabaseSideName(std::string_view name) {
  for (std::string_view suffix : {"-journal", "-wal", "-shm"}) {
    if (name.size() < suffix.size()) continue;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    bool same = true;
    for (std::size_t i = 0; i < tail.size(); ++i)
      same = same && (tail[i] | 0x20) == suffix[i];  // suffixes are lower-case letters and "-"
    if (same) return true;
  }
  return false;
}

// True when a folder that a file at `path` needs may not be made: one named as a database's
// side file.
bool NeedsForbiddenFolder(std::string_view path) {
  for (std::size_t start = 0, slash; (slash = path.find('/', start)) != std::string_view::npos;
       start = slash + 1)
    if (IsDatabaseSideName(path.substr(start, slash - start))) return true;
  return false;
}

// True when the member's data can prove the password. The traditional method checks one
// byte of its header (libzip accepts either of two values) and then the CRC-32 of the data:
// for fewer than 4 bytes of data that check value leaves a header made without the password
// a chance of 1 in 65,536 or better (1 in 128 for empty data). The AES methods check a 2-byte
// value and then an authentication code of 10 bytes over the data, empty or not.
bool ProvesPassword(const zip_stat_t& stat) {
  return stat.encryption_method != ZIP_EM_TRAD_PKWARE || stat.size >= kTraditionalProofBytes;
}

// Lists the file members, each checked for its name, type and encryption, and their declared
// total size. A file member must carry its encryption header: libzip reads a member whose
// stored data is empty without decrypting anything, so such a member, flagged encrypted,
// would open with any password; and its data must be enough to prove the password. Stored
// folders are checked for their names and types and then left out: a folder is made only
// for the files that go into it.
ExtractError ListMembers(zip_t* archive, std::vector<Entry>& entries, zip_uint64_t& total) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return ExtractError::kOpen;
  total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    Entry entry;
    entry.index = static_cast<zip_uint64_t>(i);
    const auto path = SafeMemberPath(MemberName(archive, entry.index));
    if (!path || !AcceptableType(archive, entry.index, entry.executable))
      return ExtractError::kUnsafeMember;
    entry.path = *path;
    if (entry.path.back() == '/') continue;
    if (NeedsForbiddenFolder(entry.path)) return ExtractError::kForbiddenFolder;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, entry.index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        !(stat.valid & ZIP_STAT_COMP_SIZE) || !(stat.valid & ZIP_STAT_ENCRYPTION_METHOD))
      return ExtractError::kRead;
    if (stat.encryption_method == ZIP_EM_NONE) return ExtractError::kNotEncrypted;
    const auto overhead = EncryptionOverhead(stat.encryption_method);
    if (!overhead || stat.comp_size < *overhead) return ExtractError::kNoEncryptionHeader;
    if (!ProvesPassword(stat)) return ExtractError::kUnproven;
    entry.size = stat.size;
    if (total + entry.size < total) return ExtractError::kTooLarge;
    total += entry.size;
    entries.push_back(std::move(entry));
  }
  return ExtractError::kNone;
}

// The bytes that an unprivileged writer may still put on the file system of `path`.
std::optional<std::uint64_t> FreeSpace(const fs::path& path) {
  struct statvfs info {};
  if (statvfs(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// Writes one member into the staging folder, never more than its entry declares.
ExtractError ExtractMember(zip_t* archive, const Entry& entry, const fs::path& staging,
                           const std::atomic<bool>* stop) {
  std::error_code error;
  const fs::path target = staging / entry.path;
  fs::create_directories(target.parent_path(), error);
  if (error) return ExtractError::kWrite;
  Member member(zip_fopen_index(archive, entry.index, 0));
  if (!member) return ExtractError::kRead;
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                      entry.executable ? 0777 : 0666);
  if (fd < 0) return ExtractError::kWrite;
  ExtractError result = ExtractError::kNone;
  char buffer[64 * 1024];
  zip_uint64_t total = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(member.get(), buffer, sizeof buffer);
    if (got < 0) {
      result = ExtractError::kRead;
      break;
    }
    if (got == 0) break;
    total += static_cast<zip_uint64_t>(got);
    if (total > entry.size) {
      result = ExtractError::kRead;
      break;
    }
    if (stop && stop->load()) {
      result = ExtractError::kStopped;
      break;
    }
    for (zip_int64_t done = 0; done < got;) {
      const ssize_t wrote = write(fd, buffer + done, static_cast<std::size_t>(got - done));
      if (wrote <= 0) {
        result = ExtractError::kWrite;
        break;
      }
      done += wrote;
    }
    if (result != ExtractError::kNone) break;
  }
  if (close(fd) != 0 && result == ExtractError::kNone) result = ExtractError::kWrite;
  // Closing checks the CRC: a wrong password or damaged data shows here at the latest.
  if (zip_fclose(member.release()) != 0 && result == ExtractError::kNone)
    result = ExtractError::kRead;
  if (result == ExtractError::kNone && total != entry.size) result = ExtractError::kRead;
  return result;
}

// The folders under `root` that must be made for a file at `target` (inside it), outermost
// first; false when one of them is taken by something other than a folder.
bool FoldersToMake(const fs::path& root, const fs::path& target, std::vector<fs::path>& made) {
  std::vector<fs::path> missing;
  std::error_code error;
  for (fs::path parent = target.parent_path(); parent != root && parent.has_relative_path();
       parent = parent.parent_path()) {
    const fs::file_status status = fs::symlink_status(parent, error);
    if (fs::is_directory(status) || fs::is_symlink(status)) break;  // links: checked by caller
    if (fs::exists(status)) return false;
    missing.push_back(parent);
  }
  made.insert(made.end(), missing.rbegin(), missing.rend());
  return true;
}

// Moves the staged files over `folder`, making only the folders that they go into. Files
// replaced are first moved aside into `backup`; a failure moves them back and removes what
// was moved in and the folders made for it.
bool MoveInto(const fs::path& staging, const fs::path& folder, const fs::path& backup,
              std::vector<std::string>& installed) {
  std::error_code error;
  const fs::path root = fs::canonical(folder, error);
  if (error) return false;
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(staging, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error))
    if (!it->is_symlink(error) && it->is_regular_file(error))
      files.push_back(it->path().lexically_relative(staging).generic_string());
  if (error) return false;

  // Every target must resolve inside the folder (a link already in the folder could lead
  // elsewhere), must not be a folder, and must not need a folder where something else stands.
  std::vector<fs::path> folders;
  for (const std::string& name : files) {
    const fs::path target = folder / name;
    const fs::path resolved = fs::weakly_canonical(target, error);
    if (error || !IsInside(resolved, root)) return false;
    if (fs::is_directory(fs::symlink_status(target, error))) return false;
    if (!FoldersToMake(folder, target, folders)) return false;
  }

  struct Move {
    fs::path target, aside;
  };
  std::vector<Move> done;
  std::vector<fs::path> made;
  bool ok = true;
  for (const fs::path& path : folders) {
    if (fs::is_directory(fs::symlink_status(path, error))) continue;  // made for another file
    if (!fs::create_directory(path, error) || error) {
      ok = false;
      break;
    }
    made.push_back(path);
  }
  for (const std::string& file : files) {
    if (!ok) break;
    const fs::path target = folder / file;
    Move move{target, {}};
    if (!IsInside(fs::canonical(target.parent_path(), error), root) || error) {
      ok = false;
      break;
    }
    if (fs::exists(fs::symlink_status(target, error))) {
      move.aside = backup / file;
      fs::create_directories(move.aside.parent_path(), error);
      if (!error) fs::rename(target, move.aside, error);
      if (error) {
        ok = false;
        break;
      }
    }
    fs::rename(staging / file, target, error);
    if (error) {
      if (!move.aside.empty()) fs::rename(move.aside, target, error);
      ok = false;
      break;
    }
    done.push_back(std::move(move));
  }
  if (!ok) {
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      fs::remove(it->target, error);
      if (!it->aside.empty()) fs::rename(it->aside, it->target, error);
    }
    for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it, error);
    return false;
  }
  installed = std::move(files);
  return true;
}

}  // namespace

std::optional<std::string> SafeMemberPath(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
  if (name.size() >= 2 && name[1] == ':') return std::nullopt;  // a drive: "C:..."
  std::string path;
  std::string part;
  const bool folder = name.back() == '/' || name.back() == '\\';
  auto flush = [&]() -> bool {
    if (part == "..") return false;
    if (!part.empty() && part != ".") {
      if (!path.empty()) path += '/';
      path += part;
    }
    part.clear();
    return true;
  };
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    if (c == '/' || c == '\\') {
      if (!flush()) return std::nullopt;
    } else {
      part += c;
    }
  }
  if (!flush() || path.empty()) return std::nullopt;
  if (folder) path += '/';
  return path;
}

ExtractResult ExtractAll(const std::string& archivePath, const std::string& folderText,
                         const std::string& password, const ExtractLimits& limits) {
  ExtractResult result;
  int openError = 0;
  Archive archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &openError));
  if (!archive) {
    result.error = ExtractError::kOpen;
    return result;
  }
  if (!password.empty() && zip_set_default_password(archive.get(), password.c_str()) != 0) {
    result.error = ExtractError::kOpen;
    return result;
  }
  std::vector<Entry> entries;
  zip_uint64_t total = 0;
  if ((result.error = ListMembers(archive.get(), entries, total)) != ExtractError::kNone)
    return result;
  if (total > limits.maxBytes) {
    result.error = ExtractError::kTooLarge;
    return result;
  }

  fs::path folder = fs::path(folderText).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    result.error = ExtractError::kWrite;
    return result;
  }
  const auto staging = MakeStaging(folder, "staging");
  if (!staging) {
    result.error = ExtractError::kWrite;
    return result;
  }
  const TreeRemover stagingRemover(*staging);
  const std::optional<std::uint64_t> room = FreeSpace(*staging);
  if (!room || total > *room) {
    result.error = ExtractError::kTooLarge;
    return result;
  }
  for (const Entry& entry : entries)
    if ((result.error = ExtractMember(archive.get(), entry, *staging, limits.stop)) !=
        ExtractError::kNone)
      return result;

  const auto backup = MakeUniqueFolder(staging->string() + ".old");
  if (!backup) {
    result.error = ExtractError::kWrite;
    return result;
  }
  const TreeRemover backupRemover(*backup);
  if (!MoveInto(*staging, folder, *backup, result.files)) result.error = ExtractError::kInstall;
  return result;
}

}  // namespace kxw::zip
