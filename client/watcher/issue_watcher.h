// The new-issue watcher of the main window: six seconds after a page of channel 0 has
// completed (Timer12), it takes the page's text, finds the issues not announced before,
// plays the sound and hands one notice with their titles to the notice queue, adds their keys
// to default/serpopu.dat, and fetches each issue's guide file and opens it, which starts its
// download. The page may also carry a new value of the account field r1.
//
// One check at a time: Timer12 firing while a check waits (after its notice, after each guide
// it opened) runs the next check once this one has ended. The page copy and the guides live
// in folders of their own inside the user's private temporary folder, removed when the check
// ends. Every failure ends the step or the check silently.
//
// Main thread only; the waits let the event loop run, and each guide is fetched beside it
// (service_requests.h): the check goes on once the fetch has ended. The hooks are called on
// the main thread and must stay valid while the watcher lives.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "client/requests/service_requests.h"
#include "client/watcher/new_issues.h"

class QTemporaryDir;

namespace harrowen {

// All required: the watcher checks them where it is built.
struct WatcherHooks {
  // Channel 0's page address (the channel button's address).
  std::function<std::string()> pageAddress;
  // Copies the pages loaded from addresses containing the text into the folder (each under
  // the last part of its address).
  std::function<void(const std::string& text, const std::string& folder)> copyCachedEntries;
  // The channel browser's document as HTML, handed to `done` (at once or later).
  std::function<void(std::function<void(const std::string& html)> done)> readDocument;
  // The body of the last page that the channel browser showed.
  std::function<std::string()> keptPageHtml;
  std::function<void(const std::string& value)> updateWatchParam;
  std::function<void()> playSound;
  std::function<void(const std::string& title, const std::string& text, const std::string& url)>
      showNotice;
  // Starts fetching the address into the file; `done` gets false and the cause when nothing
  // usable came (DownloadToFile, file_transfer.h).
  std::function<ServiceCall(const std::string& url, const std::string& file,
                            std::function<void(bool saved, const std::string& cause)> done)>
      downloadToFile;
  std::function<void(const std::string& file)> openGuideFile;
};

class IssueWatcher : public QObject {
 public:
  // `tempDir`: the user's private temporary folder.
  IssueWatcher(std::string installDir, std::string tempDir, WatcherHooks hooks,
               QObject* parent = nullptr);
  ~IssueWatcher() override;

  // A page of channel 0 has completed: Timer12 is enabled (an enabled one runs on).
  void PageCompleted();
  void Timer12Timer();

  bool Busy() const { return busy_; }
  // The checks that have ended so far.
  int CheckCount() const { return checkCount_; }
  std::string AnnouncedFile() const { return installDir_ + "/default/serpopu.dat"; }

  QTimer Timer12;           // 6000 ms, one shot
  QTimer Wait;              // the check's waits, one shot; the event loop runs meanwhile
  int noticeWaitMs = 4000;  // after the notice was handed over
  int guideWaitMs = 5000;   // after each guide was opened

 private:
  void PreparePageCopy();
  void CheckNewIssues(const std::string& pageCopy);
  void SaveAnnounced();
  void FetchNextGuide();
  void GuideFetched(const std::string& file, bool saved);
  void EndCheck();
  void WaitThen(int ms, std::function<void()> next);
  // Runs a step inside the check's error guard: an exception ends the check.
  void Guarded(const std::function<void()>& step);

  std::string installDir_;
  std::string tempDir_;
  WatcherHooks hooks_;
  bool busy_ = false;
  bool again_ = false;  // Timer12 fired during a check
  int checkCount_ = 0;
  // The running check.
  std::unique_ptr<QTemporaryDir> pageFolder_;
  std::unique_ptr<QTemporaryDir> guideFolder_;
  std::string announcedText_;  // as read when the check began
  NewIssues newIssues_;
  std::size_t nextFetch_ = 0;
  std::string openedGuide_;
  ServiceCall fetch_;  // the guide being fetched
  std::function<void()> afterWait_;
};

}  // namespace harrowen
