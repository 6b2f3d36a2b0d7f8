// The torrent and digital-edition requests: a guide of either kind names a file that must be
// fetched first, through the Swarmlet control's single-file fetch. A fetched torrent becomes
// a BitTorrent task of the download centre, its issue saved under the name the guide gives it
// (title and BookID, as a pack) and opened in the reader; a torrent that cannot be fetched is
// tried again at each of the service's BitTorrent servers in turn. A fetched digital edition
// (".KXH") is recorded finished and opened through its file type.
//
// One fetch at a time: the request guard refuses another request until the running one has
// ended with one of the control's two events, or could not start.
//
// Main thread only; the control's events arrive on it. The records and the download core
// (with its control) must outlive this object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/message.h"

namespace harrowen {

class DownloadCore;
class DownloadRecords;

inline constexpr char kFetchBusyHead[] = "上次提交的任务[";
inline constexpr char kFetchBusyTail[] = "]还在处理中...,请稍候再提交新任务!";
inline constexpr char kTorrentFetchFailed[] = "抱歉，下载引导文件失败，请检查网络是否正常！";
inline constexpr char kEditionFetchFailed[] = "抱歉，下载阅读文件失败，请检查网络是否正常！";
// The fetch came, but its record could not be written.
inline constexpr char kFetchedNotRecorded[] =
    "下载记录无法写入数据文件data.mdb,我的刊物中不会列出本作品,请检查磁盘空间!";
// The outside HTML reader's window, ended before an edition opens when it no longer answers.
inline constexpr char kHtmlReaderClass[] = "TForm1";
inline constexpr char kHtmlReaderTitle[] = "TessalyIE浏览器";

// What the fetches need of the main window.
// Every hook is required (RequireHooks); the message view may be null.
struct FetchHost {
  win::MessageView* messages = nullptr;      // end messages, over the main window (else the core's)
  std::function<void()> armAfterRead;        // the after-read timer (Timer5)
  std::function<std::string()> downloadDir;  // DownloadDir
  std::function<std::vector<std::string>()> btBases;  // the BtBaseCount server bases
  std::function<std::string()> readerCommand;         // ReaderCommand (program, one blank)
};

// The six texts of a fetch, as the control hands them back in its end event.
struct FetchEnd {
  std::string strUrl, ToFile, strPath, strDownTempFile, Par1, Par2;
};

class GuideFetches {
 public:
  GuideFetches(FetchHost host, DownloadRecords& records, DownloadCore& core);
  ~GuideFetches();
  GuideFetches(const GuideFetches&) = delete;
  GuideFetches& operator=(const GuideFetches&) = delete;

  // The guide opener's two branches: the guide's fields 1 to 8 (torrent) or 1 to 7
  // (digital edition), as fields[0] to fields[7] / fields[6].
  void StartTorrentGuide(const std::vector<std::string>& fields);
  void StartDigitalEditionGuide(const std::vector<std::string>& fields);

  // The end events, told apart by Par2 ("bt" in any letter case: a torrent).
  void TorrentFetched(const FetchEnd& end);
  void TorrentFetchFailed(const FetchEnd& end);
  void DigitalEditionFetched(const FetchEnd& end);
  void DigitalEditionFailed(const FetchEnd& end);

  // The running request: empty when none runs, else its title, a blank and its date.
  std::string RequestGuard;
  std::string FetchBookId;
  std::string FetchWebSeeds;
  // The BitTorrent servers tried so far for the running torrent request.
  int FetchRetry = 0;

 private:
  class EventSink;
  bool Refused();
  void Warn(const std::string& text, win::MessageView& messages);
  win::MessageView& EndMessages();
  // Starts the control's fetch; false (and the guard emptied) when it could not start.
  bool StartFetch(const FetchEnd& texts);
  void EndFailedRequest(const std::string& message);
  // Traces why the record of the request for `url` was not written and tells the user.
  void RecordNotWritten(const std::string& url, win::MessageView& messages, const char* text);

  FetchHost host_;
  DownloadRecords& records_;
  DownloadCore& core_;
  std::unique_ptr<EventSink> sink_;
  std::uint32_t sinkCookie_ = 0;
};

}  // namespace harrowen
