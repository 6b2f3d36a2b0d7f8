// Resuming downloads at start-up, once, a second after the download centre's set-up: every
// file-download guide copy left in the guide folder goes to the guide branch again (a copy
// whose issue is complete on disk opens at once, a program only after the user's yes), and
// every torrent there is added again as a BitTorrent task when its issue is unfinished or
// finished within the day window, else deleted. A torrent's issue goes on under the pack's name
// its record holds, else under the name its guide gave it (never the torrent's own).
//
// Main thread only (inside the download centre's Timer1).
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "client/downloads/download_records.h"

namespace harrowen {

class DownloadCore;
class GuideOpener;

// The files of `folder` whose extension is `extension` in any letter case, in name order.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& extension);

// The day window's cut-off: `now` less `maxDays` days, as "yyyy-mm-dd" (local time).
std::string CutOffDate(std::time_t now, int maxDays);

// Whether a torrent whose record is `record` is added again: an unfinished issue always; a
// finished one while its file exists and its issue date (the last 10 characters of its
// BookName) is after `cutOff`, compared as texts; no record never.
bool KeepTorrentRecord(const std::optional<DownloadRecord>& record, const std::string& cutOff);

// The same for a torrent file, by its info hash; false without a readable hash.
bool KeepTorrent(DownloadCore& core, DownloadRecords& records, const std::string& torrent,
                 int maxDays, std::time_t now);

// Each answers the number of files found (0 after an error).
int ResumeGuides(const std::string& guideFolder, GuideOpener& opener);
int ResumeTorrents(DownloadCore& core, DownloadRecords& records, std::time_t now);

// Both, for the core's resumption step: the number of guide copies and torrents found.
int ResumeDownloads(DownloadCore& core, DownloadRecords& records, GuideOpener& opener);

}  // namespace harrowen
