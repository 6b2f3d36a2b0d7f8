/*
 * Installs downloaded update archives into an install folder. UnpackUpdate extracts a
 * password-protected zip through the zip library, with a size limit and an optional stop flag. It
 * logs why an archive was refused, reports the files it extracted, and says whether the named
 * updater came with them. On every path, including exceptions, it then deletes the archive and
 * both update state files. StartUpdater launches the updater only when it is a regular file
 * directly inside the folder. The key comes from System/Service.ini, with a built-in default.
 */
#include "client/updates/update_archive.h"

#include <algorithm>
#include <filesystem>

#include "client/updates/updates_log.h"
#include "common/exception_text.h"
#include "common/profile.h"
#include "platform/win/process_start.h"
#include "platform/zip/zip_extract.h"

namespace harrowen {
namespace {

namespace fs = std::filesystem;

constexpr char kServiceSettings[] = "/System/Service.ini";
constexpr char kBuiltInPassword[] = "qpmzvbxtwnoHandlers()";

// The updater as a regular file directly in the folder (no link).
bool IsUpdaterInFolder(const fs::path& updater, const fs::path& folder) {
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(updater, error))) return false;
  const fs::path parent = fs::canonical(updater.parent_path(), error);
  return !error && parent == fs::canonical(folder, error) && !error;
}

const char* ExtractErrorText(kxw::zip::ExtractError error) {
  using kxw::zip::ExtractError;
  switch (error) {
    case ExtractError::kNone:
      return "no error";
    case ExtractError::kOpen:
      return "not a readable zip archive";
    case ExtractError::kUnsafeMember:
      return "a member could write outside the folder";
    case ExtractError::kRead:
      return "a member did not decrypt or decompress";
    case ExtractError::kWrite:
      return "the staging folder could not be written";
    case ExtractError::kInstall:
      return "the extracted files could not be moved into the folder";
    case ExtractError::kNotEncrypted:
      return "a file member is not encrypted";
    case ExtractError::kNoEncryptionHeader:
      return "a file member carries no encryption header for the password to open";
    case ExtractError::kUnproven:
      return "a file member holds too little data to prove the password";
    case ExtractError::kForbiddenFolder:
      return "a file member needs a folder named as a database's side file";
    case ExtractError::kTooLarge:
      return "the members hold more than the limit or the free space";
    case ExtractError::kStopped:
      return "stopped";
  }
  return "unknown error";
}

}  // namespace

// Reads the UpdateArchivePassword entry of [MAIN] in System/Service.ini under installDir, and
// falls back to the built-in key when the entry is absent.
std::string UpdateArchivePassword(const std::string& installDir) {
  return kxw::ReadProfileString(installDir + kServiceSettings, "MAIN", "UpdateArchivePassword",
                                kBuiltInPassword);
}

bool UnpackUpdate(const std::string& archive, const std::string& folder,
                  const std::string& updaterName, const std::string& password,
                  const std::atomic<bool>* stop, std::vector<std::string>* installed) {
  bool brought = false;
  // Cleared first, so any failure leaves the caller an empty list.
  if (installed) installed->clear();
  try {
    const kxw::zip::ExtractResult result =
        kxw::zip::ExtractAll(archive, folder, password, {kUpdateSizeLimit, stop});
    if (!result.ok())
      qCDebug(lcUpdates, "the update archive %s was not extracted: %s", archive.c_str(),
              ExtractErrorText(result.error));
    else if (result.files.empty())
      qCDebug(lcUpdates, "the update archive %s holds no file", archive.c_str());
    // Only a successful extraction of at least one file counts; an archive of folders alone
    // reports nothing installed and brings no updater.
    if (result.ok() && !result.files.empty()) {
      if (installed) *installed = result.files;
      brought =
          std::find(result.files.begin(), result.files.end(), updaterName) != result.files.end();
      std::error_code ignored;
      if (!brought) {
        qCDebug(lcUpdates, "the update archive %s brings no %s", archive.c_str(),
                updaterName.c_str());
        // When this archive brought no updater, a file of that name already in the folder is
        // deleted, so StartUpdater finds none to launch.
        fs::remove(fs::path(folder) / updaterName, ignored);
      }
    }
  } catch (...) {
    // An exception from the extraction is logged with its text and treated like a refused archive.
    qCDebug(lcUpdates, "the update archive %s was not extracted: %s", archive.c_str(),
            kxw::CurrentExceptionText().c_str());
    brought = false;
  }
  std::error_code ignored;
  fs::remove(archive, ignored);
  fs::remove(fs::path(folder) / kDataState, ignored);
  fs::remove(fs::path(folder) / kProgramState, ignored);
  return brought;
}

// Runs the updater with no arguments, and only after the folder check passes; otherwise nothing
// starts.
void StartUpdater(const std::string& folder, const std::string& updaterName) {
  const fs::path updater = fs::path(folder) / updaterName;
  if (IsUpdaterInFolder(updater, folder)) win::StartProcess(updater.string(), {}, false);
}

}  // namespace harrowen
