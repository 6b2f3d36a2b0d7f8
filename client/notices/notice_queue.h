// The main window's notices: a notice handed over is queued and shown one second later (a
// second hand-over within that second replaces it); the pop-up poll shows its notices at
// once. A click on the shown notice opens its target (a web address, or the finished file of
// a download inside the download folder; see notice_target.h).
//
// Main thread only; owns the notice window.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

#include "client/notices/notice_target.h"
#include "client/notices/notice_window.h"

namespace harrowen {

struct Notice {
  std::string title, text, url;
};

class NoticeQueue : public QObject {
 public:
  // `downloadFolder` (required) names the download folder, in which finished files may be
  // opened from a notice.
  explicit NoticeQueue(std::function<std::string()> downloadFolder, QObject* parent = nullptr);

  void ShowNoticeLater(const std::string& title, const std::string& text, const std::string& url);
  void ShowNotice(const std::string& title, const std::string& text, const std::string& url);
  void Timer15Timer();
  void suiMSNPopForm1Click();

  NoticeWindow& Window() { return suiMSNPopForm1; }

  NoticeOpeners openers;

  Notice QueuedNotice;
  std::string NoticeUrl;
  QTimer Timer15;  // 1000 ms, armed by a hand-over

 private:
  std::function<std::string()> downloadFolder_;
  NoticeWindow suiMSNPopForm1;
};

}  // namespace harrowen
