/*
 * Restarts, at launch, the requests left in the guide folder. ResumeDownloads first replays each
 * saved file-download guide copy through the opener's StartGuideDownload. It then walks the saved
 * torrents. A torrent is kept while its record is unfinished, or finished with its file present
 * and an issue date after the MaxDays cut-off. A kept torrent is added again as a BitTorrent task
 * under a folder and issue name taken from the records; any other torrent is deleted.
 */
#include "client/downloads/resume_downloads.h"

#include <algorithm>
#include <filesystem>

#include "client/downloads/download_core.h"
#include "client/downloads/downloads_log.h"
#include "client/downloads/guide_file.h"
#include "client/downloads/guide_opener.h"
#include "common/ascii_case.h"
#include "common/exception_text.h"
#include "swarmlet/swarmlet_interface.h"

namespace harrowen {
namespace {

namespace fs = std::filesystem;

std::string InfoHashOf(DownloadCore& core, const std::string& torrent) {
  // Without a control the hash is empty, and KeepTorrent then treats the torrent as not kept.
  if (!core.Control()) return {};
  return core.Control()->GetINFOHASH(torrent, nullptr, "", "", nullptr, nullptr);
}

// The name under which a resumed torrent's issue goes on: the one its record holds when that
// is a pack's (what the fetch named it), else the guide's, which the record then takes.
std::string ResumedIssueName(DownloadRecords& records, const std::string& hash,
                             const std::string& torrent, const std::string& folder) {
  const std::string guideName = TorrentIssueFileName(torrent);
  const auto record = records.FindByInfoHash(hash);
  // A torrent with no record keeps the guide's name.
  if (!record) return guideName;
  const std::string recorded = fs::path(record->Locat_DownFileName).filename().string();
  if (HasPackExtension(recorded)) return recorded;
  // The record is pointed at folder/guideName. A failure is only traced, and the task is still
  // added under guideName.
  if (!records.SetTorrentFetched(record->BookID, hash, folder + "/" + guideName))
    qCDebug(lcDownloads) << "the resumed torrent's file was not recorded:"
                         << records.LastError().c_str();
  return guideName;
}

}  // namespace

std::vector<std::string> ListFiles(const std::string& folder, const std::string& extension) {
  std::vector<std::string> files;
  std::error_code error;
  // The error_code overloads mean a missing folder, or a failed step, ends the listing early with
  // what was collected so far.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error) &&
        kxw::EqualsIgnoringAsciiCase(it->path().extension().string(), extension))
      files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string CutOffDate(std::time_t now, int maxDays) {
  // maxDays 30 moves the time back 2,592,000 seconds.
  const std::time_t then = now - static_cast<std::time_t>(maxDays) * 24 * 60 * 60;
  std::tm local{};
  localtime_r(&then, &local);
  char text[16];
  // "%Y-%m-%d" gives 10 characters plus the terminator, which fits the 16-byte buffer.
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

bool KeepTorrentRecord(const std::optional<DownloadRecord>& record, const std::string& cutOff) {
  if (!record) return false;
  // An unfinished record is kept whatever its age.
  if (record->DownStart != kDownFinished) return true;
  std::error_code error;
  // Dates of the same "YYYY-MM-DD" form compare as text in date order. The comparison is strict,
  // so an issue dated on the cut-off day is not kept.
  return fs::exists(record->Locat_DownFileName, error) && IssueDateOf(record->BookName) > cutOff;
}

bool KeepTorrent(DownloadCore& core, DownloadRecords& records, const std::string& torrent,
                 int maxDays, std::time_t now) {
  const std::string hash = InfoHashOf(core, torrent);
  // A hash of two characters or fewer is treated as no hash.
  if (hash.size() <= 2) return false;
  return KeepTorrentRecord(records.FindByInfoHash(hash), CutOffDate(now, maxDays));
}

int ResumeGuides(const std::string& guideFolder, GuideOpener& opener) {
  try {
    const std::vector<std::string> copies = ListFiles(guideFolder, ".KXG");
    for (const std::string& copy : copies) {
      // Read as the opener read the guide it copied, so the request is the same one.
      const auto fields = ReadGuideFields(copy);
      if (!fields) {
        // A damaged copy is neither deleted nor resumed, so it is met again at each start.
        qCDebug(lcDownloads) << "the guide copy" << copy.c_str() << "is damaged and stays";
        continue;
      }
      const std::vector<std::string>& f = *fields;
      // Copies of other types are skipped without a trace.
      if (f[0] != kTypeFileDownload && f[0] != kTypeRunFile) continue;
      opener.StartGuideDownload(f[1], f[3], f[4], f[5], f[6], f[7], copy, f[0] == kTypeRunFile);
    }
    // The count includes damaged and skipped copies.
    return static_cast<int>(copies.size());
  } catch (...) {
    qCDebug(lcDownloads) << "the guide copies of" << guideFolder.c_str()
                         << "were not resumed:" << kxw::CurrentExceptionText().c_str();
    return 0;
  }
}

int ResumeTorrents(DownloadCore& core, DownloadRecords& records, std::time_t now) {
  try {
    const std::vector<std::string> torrents =
        ListFiles(core.Folders.guideFolder, kTorrentExtension);
    for (const std::string& torrent : torrents) {
      if (!KeepTorrent(core, records, torrent, core.MaxDays, now)) {
        std::error_code error;
        // A failed removal is ignored; the file is met again at the next start.
        fs::remove(torrent, error);
        continue;
      }
      const std::string hash = InfoHashOf(core, torrent);
      std::string folder = records.FolderOfTorrent(hash);
      // With no folder recorded for the hash, the setup's download folder is used.
      if (folder.empty()) folder = core.Setup().DownloadDir;
      core.AddBtTask(torrent, ResumedIssueName(records, hash, torrent, folder), folder, "",
                     kUnknown, kUnknown, nullptr, nullptr);
    }
    // The count includes removed torrents.
    return static_cast<int>(torrents.size());
  } catch (...) {
    qCDebug(lcDownloads) << "the torrents of" << core.Folders.guideFolder.c_str()
                         << "were not resumed:" << kxw::CurrentExceptionText().c_str();
    return 0;
  }
}

int ResumeDownloads(DownloadCore& core, DownloadRecords& records, GuideOpener& opener) {
  const int guides = ResumeGuides(core.Folders.guideFolder, opener);
  // The time is read once here, so every torrent is judged against the same cut-off.
  return guides + ResumeTorrents(core, records, std::time(nullptr));
}

}  // namespace harrowen
