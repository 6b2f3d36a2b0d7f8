// The update archives: password-protected zip archives that the service hands out, extracted
// over the install folder, each holding an outside updater program that runs after it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace harrowen {

inline constexpr char kDataArchive[] = "UpData.Dat";
inline constexpr char kProgramArchive[] = "UpSoft.Dat";
inline constexpr char kDataState[] = "UpData.sta";
inline constexpr char kProgramState[] = "UpSoft.sta";
inline constexpr char kDataUpdater[] = "UpDataKXW.Exe";
inline constexpr char kProgramUpdater[] = "UpSoftKXW.Exe";

// The most that an update archive may hold once extracted, well above any real update: a
// larger archive is refused whole, as is one that would not fit the free space.
inline constexpr std::uint64_t kUpdateSizeLimit = std::uint64_t{512} << 20;

// The archives' password: the key "UpdateArchivePassword" of the tree's service settings
// (System/Service.ini, section "MAIN"), else the service's own.
std::string UpdateArchivePassword(const std::string& installDir);

// Extracts `archive` over `folder`, all or nothing (see platform/zip): only an archive whose
// every file is encrypted with `password` and which holds at most kUpdateSizeLimit installs.
// In every case the archive and both download state files of the folder are deleted
// afterwards. True when the archive installed and brought the updater program `updaterName`
// (an old copy that the archive did not bring is deleted, never run). Starts nothing; any
// thread. `stop`, when set and true, ends the extraction with nothing installed. `installed`,
// when given, receives the files installed (relative paths with "/"; none when the archive
// installed nothing, which then changed nothing in the folder).
[[nodiscard]] bool UnpackUpdate(const std::string& archive, const std::string& folder,
                                const std::string& updaterName, const std::string& password,
                                const std::atomic<bool>* stop = nullptr,
                                std::vector<std::string>* installed = nullptr);

// Starts the updater program `updaterName` of `folder` (by argument vector, only a regular
// file directly in the folder, no link). Any thread.
void StartUpdater(const std::string& folder, const std::string& updaterName);

}  // namespace harrowen
