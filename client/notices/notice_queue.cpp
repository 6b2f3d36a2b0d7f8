/*
 * Queues and shows the main window's notices. ShowNoticeLater keeps only the latest notice and
 * arms a one-second single-shot timer whose timeout shows it. ShowNotice records the notice's
 * target and pops up the window, whose click hook then opens that target through OpenNoticeTarget.
 */
#include "client/notices/notice_queue.h"

#include <utility>

#include "client/base/required_hooks.h"
#include "client/notices/notices_log.h"

namespace harrowen {

NoticeQueue::NoticeQueue(std::function<std::string()> downloadFolder, QObject* parent)
    : QObject(parent),
      downloadFolder_(std::move(downloadFolder)),
      suiMSNPopForm1([this] { suiMSNPopForm1Click(); }) {
  RequireHooks("NoticeQueue", {{"downloadFolder", bool(downloadFolder_)}});
  Timer15.setInterval(1000);
  Timer15.setSingleShot(true);
  connect(&Timer15, &QTimer::timeout, this, &NoticeQueue::Timer15Timer);
}

void NoticeQueue::ShowNoticeLater(const std::string& title, const std::string& text,
                                  const std::string& url) {
  QueuedNotice = {title, text, url};
  // start() restarts an active timer, so a second hand-over within the second replaces the first
  // notice and delays the showing.
  Timer15.start();
}

void NoticeQueue::Timer15Timer() {
  Timer15.stop();
  ShowNotice(QueuedNotice.title, QueuedNotice.text, QueuedNotice.url);
}

void NoticeQueue::ShowNotice(const std::string& title, const std::string& text,
                             const std::string& url) {
  try {
    // The target is stored before the pop-up so a click sees this notice's target. A failure to
    // show the notice is only traced.
    NoticeUrl = url;
    suiMSNPopForm1.Popup(QString::fromStdString(title), QString::fromStdString(text));
  } catch (const std::exception& error) {
    qCDebug(lcNotices) << "a notice was not shown:" << error.what();
  }
}

void NoticeQueue::suiMSNPopForm1Click() {
  if (NoticeUrl.empty()) return;
  // The folder is asked at each click, so a change of download folder applies to notices already
  // shown.
  if (!OpenNoticeTarget(NoticeUrl, downloadFolder_(), openers))
    qCDebug(lcNotices) << "a notice's target is neither a web address nor a finished download";
}

}  // namespace harrowen
