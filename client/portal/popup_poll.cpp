/*
 * Runs the pop-up poll. Timer3 fires after firstMs, then every periodMs. Each tick without a
 * running post builds the address, clears the reply file, moves the usage log into the sending
 * file and starts an asynchronous post. The post's callback applies the reply, deletes the sending
 * file when posted, and removes the reply file. Every step runs through RunStep, so one that
 * throws is logged and the next still runs.
 */
#include "client/portal/popup_poll.h"

#include <filesystem>
#include <fstream>

#include "client/base/required_hooks.h"
#include "client/portal/portal_log.h"
#include "client/requests/file_functions.h"
#include "common/codepage.h"
#include "common/exception_text.h"
#include "common/shared_log.h"

namespace harrowen {
namespace {

namespace fs = std::filesystem;

// Runs one step of the poll; a step that throws is skipped, the poll goes on.
template <typename Step>
void RunStep(Step step) {
  try {
    step();
  } catch (...) {
    qCDebug(lcPortal, "a step of the pop-up poll failed: %s", kxw::CurrentExceptionText().c_str());
  }
}

// The bytes are written unchanged. A false result leaves the intake file in place for the next
// poll.
bool AppendBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << bytes;
  out.flush();
  return bool(out);
}

}  // namespace

PopupPoll::PopupPoll(Setup setup, Actions actions, QObject* parent)
    : QObject(parent), setup_(std::move(setup)), actions_(std::move(actions)) {
  RequireHooks("PopupPoll", {{"storeState", bool(actions_.storeState)},
                             {"showNotice", bool(actions_.showNotice)},
                             {"linePar", bool(actions_.linePar)}});
  Timer3.setSingleShot(false);
  connect(&Timer3, &QTimer::timeout, this, [this] { Timer3Timer(); });
}

void PopupPoll::Start() {
  // Start resets the flag so the next tick switches Timer3 to the period again.
  started_ = false;
  Timer3.start(setup_.firstMs);
}

std::string PopupPoll::PollAddress(const std::string& pollUrl, const std::string& linePar) {
  const auto add1 = linePar.find("add1=");
  // "id=7&add1=x&add2=y" gives pollUrl + "?add1=x&add2=y". A block without "add1=" is used whole,
  // and an empty block gives pollUrl + "?".
  return pollUrl + "?" + (add1 == std::string::npos ? linePar : linePar.substr(add1));
}

void PopupPoll::Timer3Timer() {
  if (!started_) {
    started_ = true;
    Timer3.setInterval(setup_.periodMs);
  }
  if (post_.Running()) return;
  // The address is built first with an empty block, so a linePar that throws still leaves a usable
  // address.
  std::string address = PollAddress(setup_.pollUrl, "");
  RunStep([&] { address = PollAddress(setup_.pollUrl, actions_.linePar()); });
  RunStep([&] { fs::remove(setup_.replyFile); });
  RunStep([&] { GatherUsageLog(); });
  RunStep([&] { PostSendingFile(address); });
  // When no post is running after the call, the reply file is removed here as well.
  if (!post_.Running()) RunStep([&] { fs::remove(setup_.replyFile); });
}

// Moves the usage log aside and adds its bytes to the sending file. The reader's next record
// goes into a new log; a record that it is still writing into the moved one waits there for
// the next poll (shared_log.h).
void PopupPoll::GatherUsageLog() {
  std::error_code error;
  const std::string intake = setup_.usageLog + ".take";
  // An intake left by an earlier failed append is still gathered when the log itself is gone.
  if (!fs::exists(setup_.usageLog, error) && !fs::exists(intake, error)) return;
  const std::optional<std::string> bytes = kxw::TakeSharedLog(setup_.usageLog, intake);
  // The intake file is removed only after its bytes reached the sending file.
  if (bytes && AppendBytes(SendingFile(), *bytes)) fs::remove(intake, error);
}

void PopupPoll::PostSendingFile(const std::string& address) {
  post_ = PostFileForm(SendingFile(), address, setup_.replyFile,
                       [this, address](bool posted, const std::string& cause) {
                         if (!posted)
                           qCDebug(lcPortal, "the poll's post to %s failed: %s", address.c_str(),
                                   cause.c_str());
                         // Both steps are guarded separately, so the reply file is removed even
                         // when applying the reply throws.
                         RunStep([&] { PostEnded(posted); });
                         RunStep([&] { fs::remove(setup_.replyFile); });
                       });
}

void PopupPoll::PostEnded(bool posted) {
  const std::string sending = SendingFile();
  if (posted) {
    // The reply file is read as GBK text and converted before parsing.
    RunStep([&] { ApplyPopupReply(kxw::FromGbk(ReadTextFile(setup_.replyFile))); });
    std::error_code error;
    fs::remove(sending, error);
  } else if (GetFileSize(sending) > kUsageLogSizeLimit) {
    std::error_code error;
    fs::remove(sending, error);
  }
}

void PopupPoll::ApplyPopupReply(const std::string& reply) {
  // Nothing came back (no usage log was posted, or the service had nothing to say).
  if (reply.find_first_not_of(" \t\r\n") == std::string::npos) return;
  const std::optional<PopupReply> parsed = ParsePopupReply(reply);
  if (!parsed) {
    qCDebug(lcPortal) << "the pop-up poll's reply was not understood:"
                      << QString::fromStdString(reply).left(40);
    return;
  }
  // State values are stored before any notice is shown.
  if (!parsed->stateValues.empty()) actions_.storeState(parsed->stateValues);
  if (parsed->notice) actions_.showNotice(*parsed->notice);
}

}  // namespace harrowen
