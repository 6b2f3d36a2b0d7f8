// The update archives: password-protected zip archives that the service hands out, extracted
// over the install folder, each holding an outside updater program that runs after it.
#pragma once

#include <string>

namespace harrowen {

inline constexpr char kDataArchive[] = "UpData.Dat";
inline constexpr char kProgramArchive[] = "UpSoft.Dat";
inline constexpr char kDataState[] = "UpData.sta";
inline constexpr char kProgramState[] = "UpSoft.sta";
inline constexpr char kDataUpdater[] = "UpDataKXW.Exe";
inline constexpr char kProgramUpdater[] = "UpSoftKXW.Exe";

// The archives' password: the key "UpdateArchivePassword" of the tree's service settings
// (System/Service.ini, section "MAIN"), else the service's own.
std::string UpdateArchivePassword(const std::string& installDir);

// Extracts `archive` over `folder`, all or nothing (see platform/zip). When it installed at
// least one file: the updater program `updaterName` of the folder is started (by argument
// vector, only from the folder itself and only when the archive brought it; an old copy the
// archive did not bring is deleted, never run). In every case the archive and both download
// state files of the folder are deleted afterwards. True when the archive installed.
bool UnpackUpdate(const std::string& archive, const std::string& folder,
                  const std::string& updaterName, const std::string& password);

}  // namespace harrowen
