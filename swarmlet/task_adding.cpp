// Adding tasks to the table: BitTorrent tasks (from a torrent file, or one fetched first
// from a URL) and HTTP tasks, and the waiting single download that fetches torrents.
#include <filesystem>

#include "common/download_names.h"
#include "common/text_ops.h"
#include "swarmlet/message_pump.h"
#include "swarmlet/swarmlet_ctrl.h"

namespace swarmlet {

namespace {

// Parts of a web-seed list that are looked at.
constexpr std::size_t kMaxWebSeeds = 100;
// The waiting download gives the engine this many waits of this length.
constexpr int kDownloadWaits = 5;
// With kDownloadWaits waits, HttpDownFile waits at most about 15 seconds (5 × 3000 ms) before it
// gives up.
constexpr int kDownloadWaitMs = 3000;

// An output pointer may be null; the value is then dropped.
void Put(std::string* out, std::string value) {
  if (out) *out = std::move(value);
}

// The file that a BitTorrent task named `name` is known by, inside its save folder: the
// single file, or the pack of a multi-file torrent inside the folder the engine put its files
// in (the name itself when the torrent holds no file of that name).
std::string NamedFile(bt::Engine& engine, bt::Handle handle, const std::string& name) {
  // Example: a torrent with files ".../Show/a.mkv" and ".../Show/b.srt" and the name "b.srt" gives
  // "Show/b.srt". A torrent with fewer than two files returns the name unchanged.
  const int count = engine.Downloader_GetFileCount(handle);
  if (count < 2) return name;
  for (int index = 0; index < count; ++index) {
    const std::filesystem::path path =
        engine.Downloader_GetFilePathName(handle, index).value_or("");
    if (path.filename() == name) return (path.parent_path().filename() / name).string();
  }
  return name;
}

// The literal state 2 ends the wait just as the named end states do; any other state keeps
// HttpDownFile waiting.
bool HttpDownloadEnded(int state) {
  return state == httpftp::kNotFound || state == 2 || state == httpftp::kStopped ||
         state == httpftp::kFailed || state == httpftp::kFinished;
}

}  // namespace

// Par4 exactly "BT" chooses a BitTorrent task; any other value, empty included, chooses an HTTP
// task. The trailing unnamed parameters are ignored.
std::string CSwarmletCtrl::AddRwHttpBt(
    const std::string& strUrl, const std::string& ToFile, const std::string& Par1,
    const std::string& Par2, const std::string& Par3, const std::string& Par4,
    std::string* RetuPar1, std::string* RetuPar2, std::string* RetuPar3, std::string* RetuPar4,
    const std::string& strTorrent1, const std::string& strTorrent2, const std::string& strTorrent3,
    const std::string&, const std::string&, const std::string&, const std::string&,
    const std::string&, const std::string&, const std::string&, const std::string&,
    const std::string&) {
  // The timers start only when this is the first add, because rows are never removed once
  // appended.
  if (table_.Empty()) {
    StartProgressTimer();
    StartPieceWindowTimer();
  }
  if (Par4 == "BT") {
    return AddBtTask(strUrl, ToFile, Par1, Par2, Par3, RetuPar1, RetuPar2, RetuPar3, RetuPar4,
                     strTorrent1, strTorrent2, strTorrent3);
  }
  return AddHttpTask(strUrl, ToFile, Par1, Par2, RetuPar1, RetuPar2, RetuPar3, RetuPar4);
}

// On every failure it returns an empty text and appends no row, so the slot numbers given out stay
// dense.
std::string CSwarmletCtrl::AddBtTask(const std::string& strUrl, const std::string& ToFile,
                                     const std::string& Par1, const std::string& Par2,
                                     const std::string& Par3, std::string* RetuPar1,
                                     std::string* RetuPar2, std::string* RetuPar3,
                                     std::string* RetuPar4, const std::string& strTorrent1,
                                     const std::string& strTorrent2,
                                     const std::string& strTorrent3) {
  BtTask task;
  task.torrent_path = strUrl;
  task.name = kxw::SanitiseFileName(ToFile);
  task.web_seeds = Par2;
  task.save_folder = Par1.empty() ? default_folder_ : Par1;
  task.third_text = Par3;

  // A download URL is fetched first through HttpDownFile, with strTorrent1, strTorrent2 and
  // strTorrent3 as its file name, folder and state file. The fetched file's path then replaces the
  // torrent path.
  if (kxw::IsDownloadUrl(kxw::TidyUrl(strUrl))) {
    std::string fetched =
        HttpDownFile(strUrl, strTorrent1, strTorrent2, strTorrent3, {}, {}, nullptr, nullptr);
    // A result shorter than two characters, such as the empty text from a failure or a timeout,
    // means no torrent was fetched.
    if (fetched.size() < 2) return {};
    task.torrent_path = std::move(fetched);
  } else if (kxw::LooksLikeUrl(strUrl)) {
    return {};  // only http, https and ftp reach the engines
  }

  task.handle = bt_.Downloader_Initialize(task.torrent_path, task.save_folder, task.name);
  if (task.handle == 0) return {};
  // The file list is taken now so that EndTask can still delete the files after the handle has
  // been released.
  task.files = BtFiles(task.handle);

  // The priorities are in place before the downloader starts, so that nothing past the
  // leading pieces is ever fetched.
  bt_.Downloader_SetDownloadSequence(task.handle, true);
  AddWebSeeds(task.handle, task.web_seeds);
  WantLeadingPieces(task.handle, kFirstPieceWindow);
  bt_.Downloader_Resume(task.handle);

  // Without downloader info, the size reported is 0 and the info hash is empty.
  const auto info = bt_.GetDownloaderInfo(task.handle);
  task.total_size = info ? info->total_size : 0;
  // With a name from the host, the first output is the NamedFile path relative to the save folder.
  // Without one, it is the engine's path of file 0, or empty.
  Put(RetuPar1, !task.name.empty()
                    ? NamedFile(bt_, task.handle, task.name)
                    : bt_.Downloader_GetFilePathName(task.handle, 0).value_or(std::string()));
  Put(RetuPar2, std::to_string(task.total_size));
  Put(RetuPar3, info ? info->info_hash : std::string());
  std::string comment;
  // The comment is read through a separate open of the torrent file, which is released at once; a
  // torrent that cannot be opened leaves it empty.
  if (bt::TorrentHandle torrent = bt_.OpenTorrent(task.torrent_path)) {
    comment = bt_.Torrent_GetComment(torrent);
    bt_.ReleaseTorrent(torrent);
  }
  Put(RetuPar4, std::move(comment));

  // The slot is the index just appended, so the first BitTorrent task gets "B_0".
  table_.bt.push_back(std::move(task));
  return BtTaskId(table_.bt.size() - 1);
}

// Unlike AddBtTask, a failed start still appends a row, marked start_failed, and returns its id.
std::string CSwarmletCtrl::AddHttpTask(const std::string& strUrl, const std::string& ToFile,
                                       const std::string& Par1, const std::string& Par2,
                                       std::string* RetuPar1, std::string* RetuPar2,
                                       std::string* RetuPar3, std::string* RetuPar4) {
  const std::string folder = Par1.empty() ? default_folder_ : Par1;
  std::error_code ignored;
  HttpTask task;
  // When Par2 names an existing file, the download is loaded from it. Otherwise Par2 is passed to
  // Initialize together with the settings' referer.
  if (!Par2.empty() && std::filesystem::exists(Par2, ignored)) {
    task.handle = http_.Downloader_Load(Par2);
  } else if (kxw::IsDownloadUrl(kxw::TidyUrl(strUrl))) {
    task.handle = http_.Downloader_Initialize(strUrl, folder, kxw::SanitiseFileName(ToFile),
                                              {Par2, settings_.referer});
  }
  // A handle of 100 or less counts as a failed start, including the 0 left when the URL is not a
  // download URL.
  if (task.handle > 100) {
    task.file = http_.Downloader_GetFilePath(task.handle);
    http_.Downloader_Resume(task.handle);
  } else {
    task.handle = 0;
    task.start_failed = true;
  }
  Put(RetuPar1, {});
  Put(RetuPar2, std::to_string(http_.Downloader_GetFileSize(task.handle)));
  Put(RetuPar3, {});
  Put(RetuPar4, {});
  table_.http.push_back(task);
  return HttpTaskId(table_.http.size() - 1);
}

// Blocks while pumping messages, for at most kDownloadWaits × kDownloadWaitMs. It returns the
// saved path only when the state is kFinished; any other end state, or a timeout, gives an empty
// text.
std::string CSwarmletCtrl::HttpDownFile(const std::string& strUrl, const std::string& ToFile,
                                        const std::string& strPath,
                                        const std::string& strDownTempFile, const std::string&,
                                        const std::string&, std::string*, std::string*) {
  const httpftp::Handle handle =
      StartHttpDownload(strUrl, kxw::SanitiseFileName(ToFile), strPath, strDownTempFile);
  if (handle == 0) return {};
  // The file the engine saved: without a target name it is named after the URL.
  const std::string result = http_.Downloader_GetFilePath(handle);
  // The state is read once before the loop, so a download that has already ended skips the
  // pumping. The lambda stores every state it reads, so the final check uses the latest one.
  int state = http_.Downloader_GetState(handle);
  for (int wait = 0; !HttpDownloadEnded(state) && wait < kDownloadWaits; ++wait) {
    PumpMessagesFor(kDownloadWaitMs,
                    [&] { return HttpDownloadEnded(state = http_.Downloader_GetState(handle)); });
  }
  // The handle is released once it has started, whether the download finished, failed or timed
  // out.
  http_.Downloader_Release(handle, false);
  return state == httpftp::kFinished ? result : std::string();
}

httpftp::Handle CSwarmletCtrl::StartHttpDownload(const std::string& url,
                                                 const std::string& fileName,
                                                 const std::string& folder,
                                                 const std::string& stateFile,
                                                 std::int64_t maxBytes) {
  // A URL that is not a download URL gives 0, which every caller here treats as failure.
  if (!kxw::IsDownloadUrl(kxw::TidyUrl(url))) return 0;
  // The URL itself goes in the slot where AddHttpTask passes the settings' referer.
  return http_.Downloader_Initialize(url, folder, fileName, {stateFile, url, maxBytes});
}

void CSwarmletCtrl::AddWebSeeds(bt::Handle handle, const std::string& webSeeds) {
  // The text is split on "#C#", looking at no more than kMaxWebSeeds parts. Parts rejected by
  // IsHttpUrl are skipped.
  for (const std::string& url : kxw::SplitText(webSeeds, "#C#", kMaxWebSeeds)) {
    if (kxw::IsHttpUrl(kxw::TidyUrl(url))) bt_.Downloader_AddHttpDownload(handle, url);
  }
}

std::vector<std::string> CSwarmletCtrl::BtFiles(bt::Handle handle) {
  std::vector<std::string> files;
  const int count = bt_.Downloader_GetFileCount(handle);
  for (int index = 0; index < count; ++index) {
    // Files without a path are skipped, so the list can be shorter than the file count.
    if (auto path = bt_.Downloader_GetFilePathName(handle, index)) files.push_back(*path);
  }
  return files;
}

// Example: 10 pieces with limit 4 give pieces 0–3 priority 1 and pieces 4–9 priority 0. The
// priorities take effect only with the ApplyPrioritize call at the end.
void CSwarmletCtrl::WantLeadingPieces(bt::Handle handle, int limit) {
  const int pieces = bt_.Downloader_GetPieceCount(handle);
  for (int piece = 0; piece < pieces; ++piece) {
    bt_.Downloader_SetPiecePrioritize(handle, piece, piece < limit ? 1 : 0);
  }
  bt_.Downloader_ApplyPrioritize(handle);
}

}  // namespace swarmlet
