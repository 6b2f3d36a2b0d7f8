/*
 * Runs the two guide-driven fetches: a torrent file, which is then added as a BitTorrent task, and
 * a digital edition, which is opened once fetched. A Start…Guide call first opens a finished issue
 * directly if there is one; otherwise it writes the request row, removes stale files and passes
 * six texts to the download control. The control's end events come back through EventSink, which
 * routes them by Par2 to the four end handlers. RequestGuard holds the running request's title and
 * date, so new requests are refused until an end handler or a failed start clears it. FetchBookId,
 * FetchWebSeeds and FetchRetry carry the request's values over to its end events.
 */
#include "client/downloads/guide_fetches.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "client/base/outside_open.h"
#include "client/base/required_hooks.h"
#include "client/downloads/download_core.h"
#include "client/downloads/download_records.h"
#include "client/downloads/downloads_log.h"
#include "client/downloads/guide_file.h"
#include "client/downloads/guide_opener.h"
#include "client/downloads/task_menu.h"
#include "common/ascii_case.h"
#include "common/exception_text.h"
#include "common/text_ops.h"
#include "platform/win/window_ops.h"
#include "swarmlet/swarmlet_interface.h"

namespace harrowen {
namespace {

namespace fs = std::filesystem;

constexpr char kHintTitle[] = "提示";

void RemoveFile(const std::string& path) {
  std::error_code ignored;
  if (!path.empty()) fs::remove(path, ignored);
}

bool IsFile(const std::string& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}

// The guide's fields 1 to 8 by number.
struct GuideFields {
  // A guide with fewer than eight fields reads empty strings for the missing ones; any extra
  // fields are dropped.
  explicit GuideFields(const std::vector<std::string>& fields) : f(fields) { f.resize(8); }
  const std::string& url() const { return f[0]; }
  const std::string& date() const { return f[1]; }
  const std::string& title() const { return f[2]; }
  const std::string& bookId() const { return f[3]; }
  const std::string& webSeeds() const { return f[7]; }
  // localFile stays empty; fields 5 to 7 become bookProtAdd, bookType and jsBzKwUrl.
  RecordRequest Request() const { return {f[0], {}, f[2], f[3], f[4], f[5], f[6]}; }
  std::vector<std::string> f;
};

// A state file's name, built from the guide: nothing unless it is one plain name.
std::optional<std::string> PlainName(const std::string& name) {
  if (!IsPlainFileName(name)) return std::nullopt;
  return name;
}

}  // namespace

// Par2 is compared case-insensitively with "bt", so "kxh" and any other value go to the
// digital-edition handlers.
class GuideFetches::EventSink : public _DSwarmletEvents {
 public:
  explicit EventSink(GuideFetches& fetches) : fetches_(fetches) {}
  void On_DTorr_OK(const std::string& strUrl, const std::string& ToFile, const std::string& strPath,
                   const std::string& strDownTempFile, const std::string& Par1,
                   const std::string& Par2) override {
    const FetchEnd end{strUrl, ToFile, strPath, strDownTempFile, Par1, Par2};
    if (IsTorrent(Par2))
      fetches_.TorrentFetched(end);
    else
      fetches_.DigitalEditionFetched(end);
  }
  void On_DTorr_Err(const std::string& strUrl, const std::string& ToFile,
                    const std::string& strPath, const std::string& strDownTempFile,
                    const std::string& Par1, const std::string& Par2) override {
    const FetchEnd end{strUrl, ToFile, strPath, strDownTempFile, Par1, Par2};
    if (IsTorrent(Par2))
      fetches_.TorrentFetchFailed(end);
    else
      fetches_.DigitalEditionFailed(end);
  }

 private:
  static bool IsTorrent(const std::string& par2) { return kxw::ToAsciiLower(par2) == "bt"; }
  GuideFetches& fetches_;
};

GuideFetches::GuideFetches(FetchHost host, DownloadRecords& records, DownloadCore& core)
    : host_(std::move(host)),
      records_(records),
      core_(core),
      sink_(std::make_unique<EventSink>(*this)) {
  // The four host callbacks are required. messages may be absent, in which case EndMessages falls
  // back to the core's view.
  RequireHooks("GuideFetches", {{"armAfterRead", bool(host_.armAfterRead)},
                                {"downloadDir", bool(host_.downloadDir)},
                                {"btBases", bool(host_.btBases)},
                                {"readerCommand", bool(host_.readerCommand)}});
  // The sink is advised only when a control exists, and the destructor unadvises only under the
  // same test.
  if (core_.Control()) sinkCookie_ = core_.Control()->Events().Advise(sink_.get());
}

GuideFetches::~GuideFetches() {
  if (core_.Control()) core_.Control()->Events().Unadvise(sinkCookie_);
}

void GuideFetches::Warn(const std::string& text, win::MessageView& messages) {
  messages.ShowMessage({kHintTitle, text, win::MessageButtons::kOk, win::MessageIcon::kWarning});
}

win::MessageView& GuideFetches::EndMessages() {
  return host_.messages ? *host_.messages : core_.Messages();
}

bool GuideFetches::Refused() {
  // A non-empty guard means a request is still running. The user is warned with its title and
  // date, and the new request is dropped.
  if (RequestGuard.empty()) return false;
  Warn(kFetchBusyHead + RequestGuard + kFetchBusyTail, core_.Messages());
  return true;
}

bool GuideFetches::StartFetch(const FetchEnd& texts) {
  _DSwarmlet* control = core_.Control();
  try {
    if (control) {
      control->Sethtof_strUrl(texts.strUrl);
      control->Sethtof_ToFile(texts.ToFile);
      control->Sethtof_strPath(texts.strPath);
      control->Sethtof_strDownTempFile(texts.strDownTempFile);
      control->Sethtof_Par1(texts.Par1);
      control->Sethtof_Par2(texts.Par2);
      // The six texts are set on the control before the start call. A start that returns without
      // throwing counts as started.
      control->HttpDownBtTorFileQZR_Strar();
      return true;
    }
    qCDebug(lcDownloads, "the fetch of %s was not started: no download control",
            texts.strUrl.c_str());
  } catch (...) {
    qCDebug(lcDownloads, "the fetch of %s was not started: %s", texts.strUrl.c_str(),
            kxw::CurrentExceptionText().c_str());
  }
  // No end event will come: later requests must not be refused for ever.
  RequestGuard.clear();
  return false;
}

void GuideFetches::StartTorrentGuide(const std::vector<std::string>& fields) {
  if (Refused()) return;
  try {
    const GuideFields f(fields);
    const std::string guideFolder = core_.Folders.guideFolder;
    // The fetched file is named as the control saves it; the state file as it is given.
    const auto torrentName = SavedFileName(f.title() + f.bookId() + kTorrentExtension);
    const auto stateName = PlainName(f.title() + f.bookId() + ".sta");
    // An empty BookID, or a name rejected by either check, ends the request silently before any
    // record or file is touched.
    if (f.bookId().empty() || !torrentName || !stateName) return;
    const std::string torrent = guideFolder + "/" + *torrentName;
    const std::string state = guideFolder + "/" + *stateName;

    const auto row = records_.FindByBookId(f.bookId());
    // A finished row whose file still exists opens that file in the reader instead of fetching
    // again.
    if (row && row->DownStart == kDownFinished && IsFile(row->Locat_DownFileName)) {
      // An issue opens in the reader, whatever its file is called.
      StartReader(host_.readerCommand(), row->Locat_DownFileName);
      host_.armAfterRead();
      return;
    }
    // Any row whose torrent file is still present counts as a running task: the user is warned and
    // nothing is written.
    if (row && IsFile(torrent)) return Warn(kGuideTaskRunning, core_.Messages());
    if (!records_.WriteTorrentRequest(f.Request(), f.date()))
      return RecordNotWritten(f.url(), core_.Messages(), kRecordNotWritten);
    // Stale files are removed only after the record is written, so a request that was never
    // recorded leaves earlier files in place.
    RemoveFile(torrent);
    RemoveFile(state);

    // Resetting FetchRetry to 0 makes the first retry use bases[0].
    FetchRetry = 0;
    FetchBookId = f.bookId();
    FetchWebSeeds = f.webSeeds();
    RequestGuard = f.title() + " " + f.date();
    // The after-read action follows the reader, which the task of the torrent may start.
    StartFetch({f.url(), *torrentName, guideFolder, state, "yes", "bt"});
  } catch (...) {
    qCDebug(lcDownloads, "the torrent guide was not taken: %s",
            kxw::CurrentExceptionText().c_str());
  }
}

void GuideFetches::StartDigitalEditionGuide(const std::vector<std::string>& fields) {
  if (Refused()) return;
  try {
    const GuideFields f(fields);
    const std::string downloadDir = host_.downloadDir();
    // The edition's name includes the date, unlike the torrent's. The edition is saved under
    // downloadDir, while its state file goes in the guide folder. No running-task check is made
    // here.
    const auto editionName = SavedFileName(f.title() + f.date() + f.bookId() + ".KXH");
    const auto stateName = PlainName(f.title() + f.date() + f.bookId() + ".sta");
    if (f.bookId().empty() || !editionName || !stateName) return;
    const std::string edition = downloadDir + "/" + *editionName;
    const std::string state = core_.Folders.guideFolder + "/" + *stateName;

    const auto row = records_.FindByBookId(f.bookId());
    if (row && row->DownStart == kDownFinished && IsFile(row->Locat_DownFileName)) {
      OpenDocumentOutside(row->Locat_DownFileName);
      host_.armAfterRead();
      return;
    }
    if (!records_.WriteDigitalEditionRequest(f.Request(), f.date()))
      return RecordNotWritten(f.url(), core_.Messages(), kRecordNotWritten);
    RemoveFile(edition);
    RemoveFile(state);

    FetchBookId = f.bookId();
    RequestGuard = f.title() + " " + f.date();
    // The after-read action follows the edition's opening, when it has come.
    StartFetch({f.url(), *editionName, downloadDir, state, "", "kxh"});
  } catch (...) {
    qCDebug(lcDownloads, "the digital edition guide was not taken: %s",
            kxw::CurrentExceptionText().c_str());
  }
}

void GuideFetches::TorrentFetched(const FetchEnd& end) {
  RemoveFile(end.strDownTempFile);
  std::string fileName, infoHash;
  const bool added = core_.AddBtTask(end.strPath + "/" + end.ToFile,
                                     TorrentIssueFileName(end.ToFile), core_.Setup().DownloadDir,
                                     FetchWebSeeds, kUnknown, kUnknown, &fileName, &infoHash);
  // The guard is cleared whether or not the task was added.
  RequestGuard.clear();
  if (!added) {
    qCDebug(lcDownloads, "the torrent %s/%s was not added as a task", end.strPath.c_str(),
            end.ToFile.c_str());
    return Warn(kGuideTaskRunning, EndMessages());
  }
  // If the record cannot take the info hash and file, the task keeps running, and its info hash is
  // passed to SetUnrecorded.
  if (!records_.SetTorrentFetched(FetchBookId, infoHash,
                                  core_.Setup().DownloadDir + "/" + fileName)) {
    core_.SetUnrecorded(infoHash);
    RecordNotWritten(end.strUrl, EndMessages(), kFetchedNotRecorded);
  }
}

void GuideFetches::RecordNotWritten(const std::string& url, win::MessageView& messages,
                                    const char* text) {
  qCDebug(lcDownloads, "the record of %s was not written: %s", url.c_str(),
          records_.LastError().c_str());
  Warn(text, messages);
}

void GuideFetches::EndFailedRequest(const std::string& message) {
  // The request's row stays as 未完成 when it cannot be deleted.
  if (!records_.DeleteHttpRecord(FetchBookId))
    qCDebug(lcDownloads, "the record of the failed request %s was not deleted: %s",
            FetchBookId.c_str(), records_.LastError().c_str());
  Warn(message, EndMessages());
  RequestGuard.clear();
}

void GuideFetches::TorrentFetchFailed(const FetchEnd& end) {
  qCDebug(lcDownloads, "the torrent file was not fetched from %s", end.strUrl.c_str());
  RemoveFile(end.strPath + "/" + end.ToFile);
  RemoveFile(end.strDownTempFile);
  // The guide's URL first, then each server once with the same path; the index never
  // passes the last server.
  const std::vector<std::string> bases = host_.btBases();
  // With two bases and FetchRetry at 0: the first failure retries bases[0] plus the path and sets
  // FetchRetry to 1; the second retries bases[1] and sets 2; the third finds 2 >= 2 and ends the
  // request.
  if (FetchRetry < 0 || static_cast<std::size_t>(FetchRetry) >= bases.size())
    return EndFailedRequest(kTorrentFetchFailed);
  const std::string path =
      end.strUrl.substr(std::min(end.strUrl.size(), kxw::GetUrlHost(end.strUrl).size()));
  // The retry keeps the same file name, folder, state file and Par texts; only the URL changes.
  FetchEnd retry = end;
  retry.strUrl = bases[static_cast<std::size_t>(FetchRetry)] + path;
  ++FetchRetry;
  StartFetch(retry);
}

void GuideFetches::DigitalEditionFetched(const FetchEnd& end) {
  // The guard is cleared first, and the file is still opened when the record write fails.
  RequestGuard.clear();
  RemoveFile(end.strDownTempFile);
  const std::string file = end.strPath + "/" + end.ToFile;
  if (!records_.SetEditionFetched(FetchBookId, file))
    RecordNotWritten(end.strUrl, EndMessages(), kFetchedNotRecorded);
  win::KillWindowIfHung(kHtmlReaderClass, kHtmlReaderTitle, std::nullopt);
  OpenDocumentOutside(file);
  host_.armAfterRead();
}

void GuideFetches::DigitalEditionFailed(const FetchEnd& end) {
  qCDebug(lcDownloads, "the digital edition was not fetched from %s", end.strUrl.c_str());
  // The partial file and the state file are removed, then the request's row is deleted and the
  // user is warned.
  RemoveFile(end.strPath + "/" + end.ToFile);
  RemoveFile(end.strDownTempFile);
  EndFailedRequest(kEditionFetchFailed);
}

}  // namespace harrowen
