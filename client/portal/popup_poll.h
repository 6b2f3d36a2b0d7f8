// The pop-up poll (Timer3): every period the reader's usage log is posted to the service and
// the reply acted on. Lives on the main thread, owned by the main window.
//
// The upload loses no record while the reader keeps appending: the poll first moves the log
// aside (the reader then starts a new one) and adds its bytes to the sending file, which is
// posted and deleted only once the service confirmed it; after a failed post it stays for the
// next poll, unless it grew past the size limit. Only the poll writes the sending file.
//
// The post runs beside the event loop (service_requests.h); the poll's end (reply applied,
// files removed) comes once the service has answered or failed. A tick that finds the last
// poll's post still running leaves it alone.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

#include "client/requests/popup_reply.h"
#include "client/requests/service_requests.h"

namespace harrowen {

// A log larger than this many bytes less one is dropped after a failed post.
inline constexpr double kUsageLogSizeLimit = 40960;

class PopupPoll : public QObject {
 public:
  struct Setup {
    std::string usageLog;   // InstallDir + "/Reader/Clk.dat"
    std::string pollUrl;    // PophGGUrl
    std::string replyFile;  // "KXWPopu.dat" in the user's temporary folder
    int firstMs = 5000;     // the first poll after Start
    int periodMs = 600000;  // PopupPollMs
  };
  // What the poll does with a checked reply: store InitStart values, show a notice. Every
  // hook is required: the poll checks them where it is built.
  struct Actions {
    std::function<void(const std::vector<std::pair<std::string, std::string>>&)> storeState;
    std::function<void(const PopupNotice&)> showNotice;
    std::function<std::string()> linePar;  // the query block at the time of the poll
  };

  PopupPoll(Setup setup, Actions actions, QObject* parent = nullptr);

  // Arms Timer3 with the first interval.
  void Start();
  void Timer3Timer();
  // A poll's post is running.
  bool Busy() const { return post_.Running(); }

  // The file posted (the usage log's name with ".send" added).
  std::string SendingFile() const { return setup_.usageLog + ".send"; }
  // PollUrl + "?" + the query block from its "add1=" on (the whole block when it has none).
  static std::string PollAddress(const std::string& pollUrl, const std::string& linePar);

  QTimer Timer3;

 private:
  void GatherUsageLog();
  void PostSendingFile(const std::string& address);
  void PostEnded(bool posted);
  void ApplyPopupReply(const std::string& reply);

  Setup setup_;
  Actions actions_;
  bool started_ = false;  // Timer3's Tag: the first interval was replaced by the period
  ServiceCall post_;
};

}  // namespace harrowen
