// The download queue: filling and starting it, the scheduler, Swarmlet's progress text, the
// watchdog and the end of all downloads, the queue menu, and the document pack.
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "common/ascii_case.h"
#include "common/text_ops.h"
#include "fetchwell/fetchwell_log.h"
#include "fetchwell/hxdown_logic.h"
#include "fetchwell/page_content.h"
#include "fetchwell/page_folder.h"
#include "fetchwell/page_pack.h"
#include "platform/win/message_box.h"

namespace fetchwell {

namespace {

// The whole text must parse: "12" gives 12, while "12s", " 12" or "" give the fallback.
int ToInt(const std::string& text, int fallback = 0) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// Engine state codes map to row texts; codes outside 0..5 become the unknown state, whose row
// still accumulates seconds.
std::string StateText(int engineState) {
  switch (engineState) {
    case 1:
      return kStateRunning;
    case 2:
      return kStatePaused;
    case 3:
      return kStateStopped;
    case 0:  // the engine does not know the download: it cannot finish
    case 4:
      return kStateFailed;
    case 5:
      return kStateFinished;
    default:
      return kStateUnknown;
  }
}

// Rows that never got a task have an empty id cell and fail this test.
bool HasTask(const QueueRow& row) { return row.cells[kColTaskId].size() > 2; }

}  // namespace

std::string HxDownLogic::QueueFilePath(const QueueRow& row) const {
  return downloadFolder_ + "/" + row.cells[kColFileName];
}

// Only ticked rows enter the queue, numbered from 1 in queue order; the finished count restarts at
// 0, and Timers 3 and 4 are stopped and started so both begin a full interval after the queue is
// built.
void HxDownLogic::FillQueue() {
  queue_.clear();
  for (const LinkRow& link : linkRows_) {
    if (!link.ticked) continue;
    QueueRow row;
    row.cells[kColName] = link.text;
    row.cells[kColLink] = link.link;
    row.cells[kColFileName] = QueueFileName(static_cast<int>(queue_.size()) + 1, link.fileName);
    queue_.push_back(std::move(row));
  }
  activePage_ = 1;
  emit pageChanged();
  finishedRowCount_ = 0;
  HostMarker("Max");
  StartQueue();
  emit queueChanged();
  for (int n : {3, 4}) {
    timer(n).stop();
    timer(n).start();
  }
}

// File names are rebuilt with the room left by the actual folder, so the first naming in FillQueue
// is only provisional. The trail records each step reached and is shown on failure: "D1D2" means
// the download control started but the PDF mode lookup or the pack writer failed.
void HxDownLogic::StartQueue() {
  std::string trail;
  try {
    const DownloadRoots roots = ReadDownloadRoots(env_.installDir);
    downloadFolder_ = MakePageFolder(roots.downloadRoot, page_.title);
    // Each page path the pack will store must fit its field, folder and all.
    const std::size_t room = QueueNameRoom(downloadFolder_);
    for (std::size_t i = 0; i < queue_.size(); ++i) {
      queue_[i].cells[kColFileName] =
          QueueFileName(static_cast<int>(i) + 1, GetUrlFileName(queue_[i].cells[kColLink]), room);
    }
    engineFolder_ = roots.engineFolder;
    trail += "D1";
    if (!swarmlet_) throw std::runtime_error("no download control");
    swarmlet_->InitP2P(downloadFolder_, {}, engineFolder_, "3");
    trail += "D2";
    if (kxw::ToAsciiUpper(currentType_.documentType) == "PDF") {
      trail += "DMode1";
      const std::string mode = LookupPdfMode(env_.installDir + "/mupdfurl.INI", page_.url);
      trail += "DMode2";
      // An empty lookup keeps the type's own document type.
      if (!mode.empty()) currentType_.documentType = mode;
    }
    if (!listrel_) throw std::runtime_error("no pack writer control");
    listrel_->InitOCX({}, currentType_.documentType, {}, {});
    trail += "D7";
  } catch (const std::exception& error) {
    qCDebug(lcFetchwell) << "the controls did not start:" << error.what();
    win::ShowMessage({"", "启动程序时出现异常,程序运行失败!"});
    win::ShowMessage({"", trail});
  }
}

int HxDownLogic::CountRunningTasks() const {
  int running = 0;
  for (const QueueRow& row : queue_) running += row.cells[kColState] == kStateRunning;
  return running;
}

int HxDownLogic::FindWaitingRow() const {
  for (std::size_t i = 0; i < queue_.size(); ++i)
    if (queue_[i].cells[kColState].empty()) return static_cast<int>(i);
  return -1;
}

// Fills free slots up to parallelDownloads: with 3 allowed and 1 running, at most two rows start
// this pass. Each started row leaves the empty state, so the next search finds the next waiting
// row; with none left the scheduler stops itself until a menu start rearms it.
void HxDownLogic::Timer3Timer() {
  const int running = CountRunningTasks();
  for (int n = running; n < settings_.parallelDownloads; ++n) {
    const int row = FindWaitingRow();
    if (row < 0) {
      timer(3).stop();
      break;
    }
    // A row whose task was not added keeps its empty state and is offered again next time.
    if (!StartTask(static_cast<std::size_t>(row))) break;
  }
  emit queueChanged();
}

// Fails without the control or when the engine returns an id shorter than two characters, leaving
// the row waiting. A size reported in bytes is shown in megabytes with two decimals, so 1572864
// becomes "1.50M"; an unparsable size leaves the cell empty.
bool HxDownLogic::StartTask(std::size_t index) {
  if (!swarmlet_) return false;
  QueueRow& row = queue_[index];
  std::string file, size, hash, comment;
  const std::string id = swarmlet_->AddRwHttpBt(
      row.cells[kColLink], row.cells[kColFileName], downloadFolder_, {}, {}, "HTTP", &file, &size,
      &hash, &comment, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {});
  if (id.size() < 2) return false;
  const long long bytes = [&] {
    long long value = -1;
    auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), value);
    return error == std::errc() && end == size.data() + size.size() ? value : -1;
  }();
  char sizeText[64] = "";
  if (bytes >= 0) std::snprintf(sizeText, sizeof sizeText, "%.2fM", bytes / 1024.0 / 1024.0);
  row.cells[kColSize] = sizeText;
  row.cells[kColDone] = "0";
  row.cells[kColPercent] = "0%";
  row.cells[kColSpeed] = "0";
  row.cells[kColState] = kStateRunning;
  row.cells[kColTaskId] = id;
  row.cells[kColSeconds] = "0";
  return true;
}

void HxDownLogic::Swarmlet1RunDownInfo(const std::string& text) {
  // Reports are ";"-separated entries of "#"-separated fields: task id, done, percent, speed and
  // state; entries with fewer than five fields or an unknown id are skipped.
  if (TrimControl(text).size() <= 2) return;
  for (const std::string& entry : kxw::SplitText(text, ";")) {
    if (entry.empty()) continue;
    const auto fields = kxw::SplitText(entry, "#");
    if (fields.size() < 5) continue;
    auto it = std::find_if(queue_.begin(), queue_.end(),
                           [&](const QueueRow& row) { return row.cells[kColTaskId] == fields[0]; });
    if (it == queue_.end()) continue;
    QueueRow& row = *it;
    row.cells[kColDone] = fields[1];
    row.cells[kColPercent] = fields[2] + "%";
    row.cells[kColSpeed] = fields[3];
    const std::string& before = row.cells[kColState];
    if (before == kStateRunning || before == kStateUnknown)
      row.cells[kColSeconds] = std::to_string(ToInt(row.cells[kColSeconds]) + 3);
    // Only ids starting "H_" carry size and state: "H_7#2M*1M#50#30#1" sets size "2M", done "1M",
    // percent "50%", speed "30" and the running state.
    if (fields[0].rfind("H_", 0) != 0) continue;
    const auto sizes = kxw::SplitText(fields[1], "*", 2);
    row.cells[kColSize] = sizes[0];
    row.cells[kColDone] = sizes.size() > 1 ? sizes[1] : std::string();
    // A skipped row stays skipped, whatever its ending task still reports.
    if (before != kStateSkipped) row.cells[kColState] = StateText(ToInt(fields[4]));
    // A finished empty download is replaced by the placeholder; a file that fails the content
    // check or gets no page marker is marked failed so the watchdog skips it.
    if (row.cells[kColState] == kStateFinished) {
      if (row.cells[kColSize] == "0 B")
        CopyPlaceholder(currentType_.placeholderFile, QueueFilePath(row));
      // A page the reader cannot show, or would wait for in vain, is a failure the watchdog
      // skips with the placeholder.
      if (!HoldsContentOfItsType(QueueFilePath(row))) {
        qCDebug(lcFetchwell) << "not of its type:" << row.cells[kColFileName].c_str();
        row.cells[kColState] = kStateFailed;
      } else if (!WritePageMarker(QueueFilePath(row))) {
        qCDebug(lcFetchwell) << "no page marker for" << row.cells[kColFileName].c_str();
        row.cells[kColState] = kStateFailed;
      }
    }
  }
  emit queueChanged();
}

// The row is marked skipped and released before the placeholder is copied, so the watchdog neither
// skips it again nor ends its task a second time; when the copy fails the partial file is removed,
// and the marker is written for the path either way.
void HxDownLogic::SkipRow(QueueRow& row) {
  row.cells[kColState] = kStateSkipped;
  // The task ends keeping its file, which the placeholder then replaces; ending it with its
  // file would race the engine deleting that path against the placeholder's copy.
  swarmlet_->DeleteRw(row.cells[kColTaskId], 0);
  row.released = true;
  const std::string path = QueueFilePath(row);
  if (!CopyPlaceholder(currentType_.placeholderFile, path)) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  WritePageMarker(path);
}

// Runs every second while downloads go on: failed or overdue rows that have a task are skipped,
// finished rows end their task once, and when every row is finished or skipped the run ends.
void HxDownLogic::Timer4Timer() {
  const int limit = SkipLimitSeconds(settings_.user.downMaxS);
  int finishedRows = 0;
  for (QueueRow& row : queue_) {
    const std::string& state = row.cells[kColState];
    const bool overdue = state != kStateFinished && ToInt(row.cells[kColSeconds]) > limit;
    if ((state == kStateFailed || overdue) && HasTask(row) && state != kStateSkipped) SkipRow(row);
    if (row.cells[kColState] == kStateFinished) {
      if (!row.released) {
        swarmlet_->DeleteRw(row.cells[kColTaskId], 0);
        row.released = true;
      }
      // finishedRowCount_ grows on every pass for every finished row, so one finished row alone
      // reaches 2 on the second pass.
      ++finishedRowCount_;
      ++finishedRows;
    }
  }
  int done = 0;
  for (const QueueRow& row : queue_)
    done += row.cells[kColState] == kStateFinished || row.cells[kColState] == kStateSkipped;
  // An empty queue counts as all done on the first pass.
  const bool allDone = done >= static_cast<int>(queue_.size());
  // The first files are there: two finished rows counted across passes, or a queue that ended
  // with fewer (one good file among failed ones).
  if (!readerMomentPassed_ && (finishedRowCount_ >= 2 || (finishedRows > 0 && allDone))) {
    readerMomentPassed_ = true;
    if (settings_.user.startDownMinIE) {
      HostMarker("Min");
      Fire([](IQZRHxDownEvents& sink) { sink.OnStartDownMin({}, 0); });
    }
  }
  OpenReaderIfDue();
  emit queueChanged();
  // At the end the scheduler and watchdog stop, the hand-over files are deleted, and the close
  // marker and event go out only with downEndCloseIe before the end event.
  if (!allDone) return;
  timer(3).stop();
  timer(4).stop();
  std::error_code ignored;
  std::filesystem::remove(env_.handOverPath, ignored);
  if (!page_.sourceFile.empty()) std::filesystem::remove(page_.sourceFile, ignored);
  if (settings_.user.downEndCloseIe) {
    HostMarker("Cls");
    Fire([](IQZRHxDownEvents& sink) { sink.OnDownEndCloseIE({}, 0); });
  }
  Fire([](IQZRHxDownEvents& sink) { sink.OnDownFileEnd({}, 0); });
}

// Called from both the watchdog and the pack build, so the reader opens once, after whichever of
// the first files or the pack comes last, and only with startDownReader or autoexec.
void HxDownLogic::OpenReaderIfDue() {
  if (!readerMomentPassed_ || readerOpened_ || indexPath_.empty()) return;
  if (!settings_.user.startDownReader && !page_.autoexec) return;
  readerOpened_ = true;
  env_.openWithShell(indexPath_);
}

// The pack lists every queue file name in queue order, skipped or failed ones included, and needs
// the pack writer and the download folder.
void HxDownLogic::Timer5Timer() {
  timer(5).stop();
  if (!listrel_ || downloadFolder_.empty()) return;
  std::vector<std::string> names;
  for (const QueueRow& row : queue_) names.push_back(row.cells[kColFileName]);
  indexPath_ = BuildDocumentPack(*listrel_, downloadFolder_, names);
  OpenReaderIfDue();
}

void HxDownLogic::HostMarker(const char* suffix) {
  // Without a page-text file the browser watches for no marker: none is written (rather
  // than a file named only by its suffix in whatever folder the browser runs in).
  if (!markerBase_.empty()) WriteHostMarker(markerBase_ + suffix);
}

void HxDownLogic::Timer7Timer() {
  timer(7).stop();
  HostMarker("Full");
  HostMarker("Dsp");
}

void HxDownLogic::Button5Click() {
  if (!indexPath_.empty()) env_.openWithShell(indexPath_);
}

// Rows are numbered from 1; out of range, without a task, skipped or finished give null.
QueueRow* HxDownLogic::UnfinishedTaskRow(int row) {
  if (row < 1 || row > static_cast<int>(queue_.size())) return nullptr;
  QueueRow& r = queue_[static_cast<std::size_t>(row - 1)];
  const std::string& state = r.cells[kColState];
  return HasTask(r) && state != kStateSkipped && state != kStateFinished ? &r : nullptr;
}

void HxDownLogic::N1Click(int row) {
  // Both timers are rearmed even when the row cannot be resumed, so the scheduler and watchdog run
  // again.
  timer(3).start();
  timer(4).start();
  if (QueueRow* r = UnfinishedTaskRow(row)) {
    r->cells[kColState] = kStateRunning;
    swarmlet_->Resum_Rw(r->cells[kColTaskId]);
    emit queueChanged();
  }
}

void HxDownLogic::N2Click(int row) {
  if (QueueRow* r = UnfinishedTaskRow(row)) {
    r->cells[kColState] = kStateStopped;
    swarmlet_->StopRw(r->cells[kColTaskId]);
    emit queueChanged();
  }
}

void HxDownLogic::N7Click(int row) {
  if (QueueRow* r = UnfinishedTaskRow(row)) {
    SkipRow(*r);
    emit queueChanged();
  }
}

void HxDownLogic::N5Click() {
  for (int row = 1; row <= static_cast<int>(queue_.size()); ++row) N1Click(row);
  timer(3).start();
  timer(4).start();
}

// The timers stop first so neither restarts a row while the rows are being stopped.
void HxDownLogic::N6Click() {
  timer(3).stop();
  timer(4).stop();
  for (int row = 1; row <= static_cast<int>(queue_.size()); ++row) N2Click(row);
}

void HxDownLogic::N9Click() {
  if (!downloadFolder_.empty()) env_.openWithShell(downloadFolder_);
}

void HxDownLogic::N10Click(int row) {
  // Does nothing before a download folder exists or for a row number out of range.
  if (downloadFolder_.empty() || row < 1 || row > static_cast<int>(queue_.size())) return;
  env_.openWithShell(QueueFilePath(queue_[static_cast<std::size_t>(row - 1)]));
}

}  // namespace fetchwell
