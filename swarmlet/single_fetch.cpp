// The single-file fetch: one download at a time, polled ten times a second, ending with exactly
// one of On_DTorr_OK and On_DTorr_Err; and the info hash of a torrent file.
#include "swarmlet/single_fetch.h"

#include "common/ascii_case.h"
#include "common/download_names.h"
#include "common/exception_text.h"
#include "swarmlet/swarmlet_ctrl.h"
#include "swarmlet/swarmlet_log.h"

namespace swarmlet {

namespace {

// Info hashes shorter than this do not count.
constexpr std::size_t kShortestInfoHash = 6;

}  // namespace

bool IsTorrentFetch(const FetchTexts& texts) { return kxw::ToAsciiLower(texts.Par1) == "yes"; }

bool StallCounter::GivesUp(std::int64_t downloaded) {
  if (downloaded > last_downloaded_) {
    last_downloaded_ = downloaded;
    idle_polls_ = 0;
    return false;
  }
  return ++idle_polls_ > kFetchIdlePolls;
}

std::string CSwarmletCtrl::HttpDownBtTorFile(const std::string& strUrl, const std::string& ToFile,
                                             const std::string& strPath,
                                             const std::string& strDownTempFile,
                                             const std::string& Par1, const std::string& Par2,
                                             std::string*, std::string*) {
  StartFetch({strUrl, ToFile, strPath, strDownTempFile, Par1, Par2});
  return {};
}

void CSwarmletCtrl::HttpDownBtTorFileQZR_Strar() {
  StartFetch(
      {htof_strUrl_, htof_ToFile_, htof_strPath_, htof_strDownTempFile_, htof_Par1_, htof_Par2_});
}

// A fetch still pending gives way to the new one; its host hears of it through
// On_DTorr_Err with its own texts, from the event loop once this call has returned, unless
// the host starts the new fetch from its handler of such an event.
void CSwarmletCtrl::StartFetch(const FetchTexts& texts) {
  try {
    if (fetch_.pending && !firing_replaced_) {
      replaced_fetches_.push_back(fetch_.texts);
      replaced_fetch_timer_.start(0);
    }
    DropFetch();
    fetch_.texts = texts;
    fetch_.pending = true;
    // A torrent larger than the engine reads is never fetched whole.
    const bool torrent = IsTorrentFetch(texts);
    fetch_.handle =
        StartHttpDownload(texts.strUrl, kxw::SanitiseFileName(texts.ToFile), texts.strPath,
                          texts.strDownTempFile, torrent ? bt::kMaxTorrentFileBytes : -1);
    fetch_.saved_path = http_.Downloader_GetFilePath(fetch_.handle);
    fetch_timer_.start(kFetchPollMs);
  } catch (...) {
    // The host hears of the fetch at the next poll, if it was started.
    qCDebug(lcSwarmlet) << "the torrent fetch did not start:"
                        << kxw::CurrentExceptionText().c_str();
  }
}

void CSwarmletCtrl::TorrentFetchTimerProc() {
  if (!fetch_.pending) return;
  if (fetch_.handle <= 100) return EndFetch(false);
  const int state = http_.Downloader_GetState(fetch_.handle);
  if (state == httpftp::kNotFound || state == httpftp::kFailed) return EndFetch(false);
  if (state == httpftp::kFinished) {
    fetch_.texts.Par1 = kxw::ToAsciiLower(fetch_.texts.Par1);
    if (!IsTorrentFetch(fetch_.texts)) return EndFetch(true);
    // The download is released first, so that its file is closed when it is read.
    http_.Downloader_Release(fetch_.handle, false);
    fetch_.handle = 0;
    const std::string hash = InfoHashOfFile(fetch_.saved_path);
    return EndFetch(hash.size() >= kShortestInfoHash);
  }
  if (fetch_.stall.GivesUp(http_.Downloader_GetDownloadedSize(fetch_.handle))) {
    return EndFetch(false);
  }
  fetch_timer_.start(kFetchPollMs);
}

// The fetch is idle before its event fires: a handler may start the next one.
void CSwarmletCtrl::EndFetch(bool ok) {
  const FetchTexts t = fetch_.texts;
  DropFetch();
  try {
    events_.Fire([&](_DSwarmletEvents& sink) {
      if (ok) {
        sink.On_DTorr_OK(t.strUrl, t.ToFile, t.strPath, t.strDownTempFile, t.Par1, t.Par2);
      } else {
        sink.On_DTorr_Err(t.strUrl, t.ToFile, t.strPath, t.strDownTempFile, t.Par1, t.Par2);
      }
    });
  } catch (...) {
    // A host's handler failed; the fetch has ended all the same.
    qCDebug(lcSwarmlet) << "the torrent fetch's event failed:"
                        << kxw::CurrentExceptionText().c_str();
  }
}

void CSwarmletCtrl::DropFetch() {
  fetch_timer_.stop();
  if (fetch_.handle != 0) http_.Downloader_Release(fetch_.handle, false);
  fetch_ = SingleFetch();
}

void CSwarmletCtrl::FireReplacedFetchError() {
  if (replaced_fetches_.empty()) return;
  const FetchTexts t = replaced_fetches_.front();
  replaced_fetches_.pop_front();
  if (!replaced_fetches_.empty()) replaced_fetch_timer_.start(0);
  firing_replaced_ = true;
  try {
    events_.Fire([&](_DSwarmletEvents& sink) {
      sink.On_DTorr_Err(t.strUrl, t.ToFile, t.strPath, t.strDownTempFile, t.Par1, t.Par2);
    });
    firing_replaced_ = false;
  } catch (...) {
    firing_replaced_ = false;
    // A host's handler failed; the next owed event comes all the same.
    qCDebug(lcSwarmlet) << "a replaced fetch's event failed:"
                        << kxw::CurrentExceptionText().c_str();
  }
}

std::string CSwarmletCtrl::GetINFOHASH(const std::string& FileName, std::string*,
                                       const std::string&, const std::string&, std::string*,
                                       std::string*) {
  return InfoHashOfFile(FileName);
}

std::string CSwarmletCtrl::InfoHashOfFile(const std::string& file) {
  std::string hash;
  try {
    if (bt::TorrentHandle torrent = bt_.OpenTorrent(file)) {
      hash = bt_.Torrent_GetInfoHash(torrent);
      bt_.ReleaseTorrent(torrent);
    }
  } catch (...) {
    qCDebug(lcSwarmlet) << "no info hash:" << kxw::CurrentExceptionText().c_str();
    hash.clear();
  }
  return hash;
}

}  // namespace swarmlet
