/*
 * Runs one new-issue check as a chain of steps. Timer12Timer marks the watcher busy, and
 * PreparePageCopy gets a copy of channel 0's page from the cache or the browser's document.
 * CheckNewIssues compares it with the announced file, SaveAnnounced records the new keys, and
 * FetchNextGuide fetches and opens the guides one at a time. Steps that wait (a notice, an opened
 * guide, a fetch or a document read) resume from a timer or a callback, each inside Guarded. A
 * check ends in EndCheck, which releases its folders and state and runs a check held back by
 * again_.
 */
#include "client/watcher/issue_watcher.h"

#include <QPointer>
#include <QTemporaryDir>

#include <filesystem>

#include "client/base/required_hooks.h"
#include "client/requests/file_functions.h"
#include "client/watcher/watcher_log.h"
#include "common/ascii_case.h"
#include "common/codepage.h"
#include "common/exception_text.h"
#include "common/text_ops.h"

namespace harrowen {
namespace {

constexpr int kWatchDelayMs = 6000;
constexpr char kPageFolder[] = "KXWTmp1";
constexpr char kGuideFolder[] = "BKXGAutoTemp";
constexpr char kSavedPageMark[] = "meta http-equiv";

// A folder of its own inside the private temporary folder; null when none can be made.
std::unique_ptr<QTemporaryDir> MakeFolder(const std::string& tempDir, const char* name) {
  if (tempDir.empty()) {
    qCDebug(lcWatcher) << "no folder" << name << "without a temporary folder";
    return nullptr;
  }
  auto folder =
      std::make_unique<QTemporaryDir>(QString::fromStdString(tempDir + "/" + name + "-XXXXXX"));
  if (!folder->isValid()) {
    qCDebug(lcWatcher) << "no folder" << name << "in" << tempDir.c_str() << "-"
                       << folder->errorString();
    return nullptr;
  }
  return folder;
}

std::string PathOf(const QTemporaryDir& folder) { return folder.path().toStdString(); }

}  // namespace

IssueWatcher::IssueWatcher(std::string installDir, std::string tempDir, WatcherHooks hooks,
                           QObject* parent)
    : QObject(parent),
      installDir_(std::move(installDir)),
      tempDir_(std::move(tempDir)),
      hooks_(std::move(hooks)) {
  RequireHooks("IssueWatcher", {{"pageAddress", bool(hooks_.pageAddress)},
                                {"copyCachedEntries", bool(hooks_.copyCachedEntries)},
                                {"readDocument", bool(hooks_.readDocument)},
                                {"keptPageHtml", bool(hooks_.keptPageHtml)},
                                {"updateWatchParam", bool(hooks_.updateWatchParam)},
                                {"playSound", bool(hooks_.playSound)},
                                {"showNotice", bool(hooks_.showNotice)},
                                {"downloadToFile", bool(hooks_.downloadToFile)},
                                {"openGuideFile", bool(hooks_.openGuideFile)}});
  Timer12.setSingleShot(true);
  Timer12.setInterval(kWatchDelayMs);
  connect(&Timer12, &QTimer::timeout, this, [this] { Timer12Timer(); });
  Wait.setSingleShot(true);
  connect(&Wait, &QTimer::timeout, this, [this] {
    // The step is moved out and cleared before it runs, so that the step can set a new wait
    // through WaitThen without erasing itself.
    const std::function<void()> next = std::move(afterWait_);
    afterWait_ = nullptr;
    if (next) Guarded(next);
  });
}

IssueWatcher::~IssueWatcher() = default;

void IssueWatcher::PageCompleted() {
  // A running timer is not restarted, so a run of completions still fires six seconds after the
  // first one.
  if (!Timer12.isActive()) Timer12.start();
}

void IssueWatcher::Timer12Timer() {
  Timer12.stop();
  // Held back rather than dropped: EndCheck runs it once the current check is over.
  if (busy_) {
    again_ = true;
    return;
  }
  busy_ = true;
  Guarded([this] { PreparePageCopy(); });
}

void IssueWatcher::Guarded(const std::function<void()>& step) {
  try {
    step();
  } catch (...) {
    qCDebug(lcWatcher) << "the check ended early:" << kxw::CurrentExceptionText().c_str();
    EndCheck();
  }
}

void IssueWatcher::PreparePageCopy() {
  // Assigning destroys any earlier page folder, which removes it.
  pageFolder_ = MakeFolder(tempDir_, kPageFolder);
  if (!pageFolder_) return EndCheck();
  const std::string address = hooks_.pageAddress();
  hooks_.copyCachedEntries(address, PathOf(*pageFolder_));
  const std::string pageCopy = PathOf(*pageFolder_) + "/" + kxw::UrlFileName(address);
  std::error_code error;
  if (std::filesystem::exists(pageCopy, error)) return CheckNewIssues(pageCopy);
  // Not in the cache: the browser's document is saved instead.
  QPointer<IssueWatcher> self(this);
  hooks_.readDocument([self, pageCopy](const std::string& html) {
    if (!self || !self->busy_) return;
    self->Guarded([&] {
      std::string text = html;
      // The marker is searched for in a lower-cased copy; a document without it is replaced by the
      // body of the last page shown.
      if (kxw::ToAsciiLower(text).find(kSavedPageMark) == std::string::npos)
        text = self->hooks_.keptPageHtml();
      // A page that cannot be kept (traced) lists no new issue.
      if (!WriteTextFile(text, pageCopy))
        qCDebug(lcWatcher) << "the watched page was not kept as" << pageCopy.c_str();
      self->CheckNewIssues(pageCopy);
    });
  });
}

void IssueWatcher::CheckNewIssues(const std::string& pageCopy) {
  const std::string pageText = PageTextAsUtf8(ReadTextFile(pageCopy));
  announcedText_ = kxw::FromGbk(ReadTextFile(AnnouncedFile()));
  const WatchPage page = ParseWatchPage(pageText);
  // The account field is changed only when the page carries a value.
  if (!page.watchParam.empty()) hooks_.updateWatchParam(page.watchParam);
  newIssues_ = FindNewIssues(page, AnnouncedKeys(announcedText_));
  nextFetch_ = 0;
  if (newIssues_.noticeText.empty()) return SaveAnnounced();
  hooks_.playSound();
  hooks_.showNotice(kNewIssuesTitle, newIssues_.noticeText, "");
  // The new keys are saved only after the notice wait has passed.
  WaitThen(noticeWaitMs, [this] { SaveAnnounced(); });
}

void IssueWatcher::SaveAnnounced() {
  if (!newIssues_.keysLine.empty()) {
    std::error_code error;
    std::filesystem::create_directories(installDir_ + "/default", error);
    // If this write fails, the same issues are announced again at the next check.
    if (!WriteTextFile(kxw::ToGbk(AddAnnouncedLine(announcedText_, newIssues_.keysLine)),
                       AnnouncedFile()))
      qCDebug(lcWatcher) << "the announced issues were not saved: they will be announced again";
  }
  FetchNextGuide();
}

void IssueWatcher::FetchNextGuide() {
  std::error_code error;
  // The guide opened in the previous step is deleted once its wait has passed.
  if (!openedGuide_.empty()) std::filesystem::remove(openedGuide_, error);
  openedGuide_.clear();
  while (nextFetch_ < newIssues_.fetches.size()) {
    const GuideFetch& fetch = newIssues_.fetches[nextFetch_++];
    const std::string name = GuideFileName(fetch.key);
    // The guide folder is made on the first fetch. When it cannot be made, every remaining fetch
    // is skipped and the check ends.
    if (!guideFolder_) guideFolder_ = MakeFolder(tempDir_, kGuideFolder);
    if (name.empty()) {
      qCDebug(lcWatcher) << "the issue key" << fetch.key.c_str() << "names no guide file";
      continue;
    }
    if (!guideFolder_) continue;
    const std::string file = PathOf(*guideFolder_) + "/" + name;
    // fetch_ keeps the call so that EndCheck can cancel it; the check goes on only when `done` is
    // called.
    fetch_ = hooks_.downloadToFile(
        fetch.url, file,
        [this, file, key = fetch.key, url = fetch.url](bool saved, const std::string& cause) {
          Guarded([&] {
            if (!saved)
              qCDebug(lcWatcher, "the guide of %s was not fetched from %s: %s", key.c_str(),
                      url.c_str(), cause.c_str());
            GuideFetched(file, saved);
          });
        });
    return;
  }
  EndCheck();
}

void IssueWatcher::GuideFetched(const std::string& file, bool saved) {
  if (saved) {
    hooks_.openGuideFile(file);
    openedGuide_ = file;
    // The opened file is kept until the next step deletes it; a failed download's file is deleted
    // at once.
    return WaitThen(guideWaitMs, [this] { FetchNextGuide(); });
  }
  std::error_code error;
  std::filesystem::remove(file, error);
  FetchNextGuide();
}

void IssueWatcher::WaitThen(int ms, std::function<void()> next) {
  afterWait_ = std::move(next);
  // A new wait replaces any pending one along with its step.
  Wait.start(ms);
}

void IssueWatcher::EndCheck() {
  // The fetch and the wait are stopped first so that no callback resumes this check; resetting the
  // folders then removes them.
  fetch_.Cancel();
  Wait.stop();
  afterWait_ = nullptr;
  pageFolder_.reset();
  guideFolder_.reset();
  openedGuide_.clear();
  newIssues_ = {};
  announcedText_.clear();
  busy_ = false;
  // Counts every check that ends, including those that ended early.
  ++checkCount_;
  if (again_) {
    again_ = false;
    // Posted rather than called, so the held-back check starts after the current step has unwound.
    QTimer::singleShot(0, this, [this] { Timer12Timer(); });
  }
}

}  // namespace harrowen
