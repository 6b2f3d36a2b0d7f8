#include "client/notices/notice_queue.h"

#include <QLoggingCategory>


namespace harrowen {

namespace {

Q_LOGGING_CATEGORY(lcNotices, "harrowen.notices")

}  // namespace

NoticeQueue::NoticeQueue(QObject* parent) : QObject(parent) {
  Timer15.setInterval(1000);
  Timer15.setSingleShot(true);
  connect(&Timer15, &QTimer::timeout, this, &NoticeQueue::Timer15Timer);
  suiMSNPopForm1.onClick = [this] { suiMSNPopForm1Click(); };
}

void NoticeQueue::ShowNoticeLater(const std::string& title, const std::string& text,
                                  const std::string& url) {
  QueuedNotice = {title, text, url};
  Timer15.start();
}

void NoticeQueue::Timer15Timer() {
  Timer15.stop();
  ShowNotice(QueuedNotice.title, QueuedNotice.text, QueuedNotice.url);
}

void NoticeQueue::ShowNotice(const std::string& title, const std::string& text,
                             const std::string& url) {
  try {
    NoticeUrl = url;
    suiMSNPopForm1.Popup(QString::fromStdString(title), QString::fromStdString(text));
  } catch (const std::exception& error) {
    qCDebug(lcNotices) << "a notice was not shown:" << error.what();
  }
}

void NoticeQueue::suiMSNPopForm1Click() {
  if (NoticeUrl.empty()) return;
  if (!OpenNoticeTarget(NoticeUrl, downloadFolder ? downloadFolder() : std::string(), openers))
    qCDebug(lcNotices) << "a notice's target is neither a web address nor a finished download";
}

}  // namespace harrowen
