/*
 * Runs every download through a control created by class id and keeps the running tasks as rows,
 * newest first, beside a list of finished ones. Start-up runs in order: InitDownloadCentre reads
 * the folders and starts the engines, then SetupTaskGrid starts Timer2. After 50 ms Timer2 emits
 * setupEnded and starts Timer1, which a second later runs the resume hook and marks every key then
 * running or finished as known. The control's progress reports reach RunDownInfo through
 * EventSink, which updates the rows, tells the taskFailed hook of new failures and hands rows that
 * reached the end to FinishRow. FinishRow marks their records, tidies HTTP files and builds the
 * completion notice. ReportCounter, advanced by each report, holds back notices and the reader
 * during the first reports.
 */
#include "client/downloads/download_core.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "client/base/required_hooks.h"
#include "client/downloads/downloads_log.h"
#include "common/exception_text.h"
#include "common/text_ops.h"
#include "swarmlet/swarmlet_interface.h"

namespace harrowen {
namespace {

constexpr char kStartNoticeHead[] = "开始下载:             \n\r\n\r";  // 13 blanks

// A whole number, or `fallback` when the text is not one.
int WholeNumber(std::string_view text, int fallback) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// Splits at a one-character separator into at most `capacity` parts (the rest dropped).
void SplitInto(std::string_view text, char separator, std::size_t capacity,
               std::vector<std::string_view>& parts) {
  parts.clear();
  // Example: "a;b;" with capacity 10 gives "a", "b" and a last empty part, because the text left
  // after the final separator is still pushed; with capacity 2 it gives "a", "b" and the rest is
  // dropped. At least one part is always pushed.
  while (parts.size() < capacity) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
}

std::string Trimmed(const std::string& text) {
  std::size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

std::string TodayWithUnderscores() {
  std::string today = TodayText();
  // Each '-' of TodayText becomes '_'; AddBtTask uses this as the date of a torrent that names
  // none.
  for (char& c : today)
    if (c == '-') c = '_';
  return today;
}

}  // namespace

// Hands the control's events to the core.
class DownloadCore::EventSink : public _DSwarmletEvents {
 public:
  explicit EventSink(DownloadCore& core) : core_(core) {}
  // The report's second argument is not used; only the text reaches the core.
  void RunDownInfo(const std::string& InfoText, std::int32_t) override {
    core_.RunDownInfo(InfoText);
  }

 private:
  DownloadCore& core_;
};

DownloadCore::DownloadCore(const ClientSetup& setup, DownloadRecords& records,
                           DownloadNotices& notices, win::MessageView& messages)
    : setup_(setup),
      records_(records),
      notices_(notices),
      messages_(messages),
      object_(com::CreateInstance(swarmlet::kControlClsid)),
      control_(com::As<_DSwarmlet>(object_.get())),
      sink_(std::make_unique<EventSink>(*this)) {
  // The sink is attached only when the control exists, and the cookie is kept for the Unadvise in
  // the destructor.
  if (control_) sinkCookie_ = control_->Events().Advise(sink_.get());
  Timer1.setSingleShot(true);
  Timer1.setInterval(1000);
  Timer2.setSingleShot(true);
  Timer2.setInterval(50);
  connect(&Timer1, &QTimer::timeout, this, &DownloadCore::Timer1Timer);
  // Chains the two timers: setupEnded 50 ms after SetupTaskGrid, then the resumption in
  // Timer1Timer a further 1,000 ms later.
  connect(&Timer2, &QTimer::timeout, this, [this] {
    Timer2.stop();
    Timer1.start();
    emit setupEnded();
  });
}

DownloadCore::~DownloadCore() {
  if (!control_) return;
  control_->Events().Unadvise(sinkCookie_);
  // The engines are exited only if still started; after an explicit ExitP2P the flag is false, so
  // they are not exited twice.
  if (enginesStarted_) control_->ExitP2P("", "");
}

void DownloadCore::SetHooks(DownloadCoreHooks hooks) {
  RequireHooks("DownloadCore", {{"openInReader", bool(hooks.openInReader)},
                                {"taskFailed", bool(hooks.taskFailed)},
                                {"resume", bool(hooks.resume)}});
  // Stored only after the check, so a call with a missing hook leaves the earlier hooks in place.
  hooks_ = std::move(hooks);
}

void DownloadCore::InitDownloadCentre(const std::string& engineText,
                                      const std::string& maxDaysText) {
  // Example: "7" gives 7, while "" or "abc" give the default 3.
  MaxDays = WholeNumber(maxDaysText, 3);
  // Counter 0 puts the core back into the start-up phase, in which start and completion notices
  // are held back until the third report.
  ReportCounter = 0;
  finished_.clear();
  finishedKeys_.clear();
  knownKeys_.clear();
  // Read before the control check, so Folders is filled even when the control is missing.
  ReadFolders(setup_.InstallDir + "/" + kTbIniName);
  if (!control_) {
    // Without a control the set-up message is shown and enginesStarted_ stays false, so nothing
    // later tries to exit the engines.
    messages_.ShowMessage({"", kSetupFailed});
    return;
  }
  control_->InitP2P(setup_.DownloadDir, engineText, Folders.engineFolder, "0");
  enginesStarted_ = true;
}

void DownloadCore::ReadFolders(const std::string& tbIni) {
  Folders = ReadDownloadFolders(setup_.InstallDir, tbIni);
}

void DownloadCore::SetupTaskGrid() {
  rows_.clear();
  // Emitted so the grid shows the emptied rows at once; Timer2 then begins the 50 ms and 1,000 ms
  // chain.
  emit rowsChanged();
  Timer2.start();
}

void DownloadCore::Timer1Timer() {
  Timer1.stop();
  // The finished HTTP states are cleared before the resume hook runs, so the resumption works from
  // the state folder without them.
  records_.ClearFinishedHttpStates(Folders.stateFolder);
  const int resumed = hooks_.resume();
  // Every task resumed or already finished becomes known, and FinishRow announces only keys that
  // are not known, so tasks resumed at start-up finish without a 下载完成 notice.
  for (const TaskRow& row : rows_) knownKeys_.insert(row[kColKey]);
  knownKeys_.insert(finishedKeys_.begin(), finishedKeys_.end());
  // With nothing resumed the counter jumps past the start-up phase: notices are allowed at once
  // and the stop-all at counter 2 in RunDownInfo never happens.
  if (resumed == 0) ReportCounter = 1000;
  emit resumptionEnded();
}

void DownloadCore::ExitP2P() {
  if (control_ && enginesStarted_) control_->ExitP2P("", "");
  // Cleared even without a control, so EnginesStarted answers false after the end.
  enginesStarted_ = false;
}

void DownloadCore::FreeTaskLists() {
  finished_.clear();
  finishedKeys_.clear();
  knownKeys_.clear();
}

bool DownloadCore::IsFinishedKey(const std::string& key) const {
  return finishedKeys_.count(key) > 0;
}

int DownloadCore::FindKey(const std::string& key) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i][kColKey] == key) return static_cast<int>(i);
  return -1;
}

void DownloadCore::AddStartNotice(const std::string& title, const std::string& date,
                                  const std::string& document) {
  // During the first reports (counter 0 to 2) no start notice is shown and the reader is not
  // started, so tasks added by the start-up's resumption open nothing.
  if (ReportCounter <= 2) return;
  notices_.ShowNoticeLater(kNoticeStartTitle, kStartNoticeHead + title + " " + date, "");
  hooks_.openInReader(document);
}

bool DownloadCore::AddBtTask(const std::string& torrent, const std::string& targetName,
                             const std::string& saveFolder, const std::string& webSeeds,
                             std::string title, std::string date, std::string* outFileName,
                             std::string* outInfoHash) {
  if (!control_) return false;
  const std::string hash = control_->GetINFOHASH(torrent, nullptr, "", "", nullptr, nullptr);
  // A hash of two characters or fewer is taken as a torrent the control could not read.
  if (hash.size() <= 2) return false;
  if (const int row = FindKey(hash); row >= 0) {
    emit rowSelected(row);
    return false;
  }
  // A task finished since start-up is refused without selecting anything, because it has no row.
  if (IsFinishedKey(hash)) return false;
  std::string name, size, infoHash, comment;
  const std::string id =
      control_->AddRwHttpBt(torrent, targetName, saveFolder + "/", webSeeds, "", "BT", &name, &size,
                            &infoHash, &comment, "", "", "", "", "", "", "", "", "", "", "", "");
  // An id shorter than two characters means the control did not add the task.
  if (id.size() < 2) return false;
  // Without a target name the control names the first file by its full path: the row and
  // the record keep it relative to the save folder.
  if (const std::string prefix = saveFolder + "/"; name.rfind(prefix, 0) == 0)
    name.erase(0, prefix.size());
  // Only when the caller gave no title: a torrent comment such as "北方周刊_2026-12-13" supplies title
  // "北方周刊" and date "2026-12-13", and the date replaces the caller's one too. A comment with no
  // '_' changes nothing.
  if (!Trimmed(comment).empty() && (title.empty() || title == kUnknown)) {
    const std::vector<std::string> parts = kxw::SplitText(comment, "_", 100);
    if (parts.size() >= 2) {
      title = parts[0];
      date = parts[1];
    }
  }
  if (title.empty() || title == kUnknown) title = name;
  if (date.empty() || date == kUnknown) date = TodayWithUnderscores();
  // Columns in order: title, date, file name, size, done, percent, speed, state, key, task id,
  // guide. A torrent row keys on the info hash the control answered and keeps the torrent in the
  // guide column.
  rows_.insert(rows_.begin(), TaskRow{title, date, name, SizeText(size), "0", "0%", "0",
                                      kStateRunning, infoHash, id, torrent});
  // Kept so that a failure later names the document in the folder the task was added with.
  saveFolders_[id] = saveFolder;
  if (outFileName) *outFileName = name;
  if (outInfoHash) *outInfoHash = infoHash;
  emit rowsChanged();
  AddStartNotice(title, date, saveFolder + "/" + name);
  return true;
}

bool DownloadCore::AddHttpTask(const std::string& url, const std::string& fileName,
                               const std::string& downloadFolder, const std::string& stateFile,
                               const std::string& title, const std::string& date,
                               const std::string& bookId, const std::string& guideCopy) {
  // HTTP tasks key on the book id. A running one is selected even without a control, since the row
  // lookup needs none.
  if (const int row = FindKey(bookId); row >= 0) {
    emit rowSelected(row);
    return false;
  }
  if (IsFinishedKey(bookId) || !control_) return false;
  std::string size;
  const std::string id = control_->AddRwHttpBt(url, fileName, downloadFolder + "/", stateFile, "",
                                               "HTTP", nullptr, &size, nullptr, nullptr, "", "", "",
                                               "", "", "", "", "", "", "", "", "");
  if (id.size() < 2) return false;
  rows_.insert(rows_.begin(), TaskRow{title, date, fileName, SizeText(size), "0", "0%", "0",
                                      kStateRunning, bookId, id, guideCopy});
  // The state file and the guide copy are deleted by FinishRow when the task ends.
  stateFiles_[id] = stateFile;
  saveFolders_[id] = downloadFolder;
  emit rowsChanged();
  AddStartNotice(title, date, downloadFolder + "/" + fileName);
  return true;
}

void DownloadCore::RunDownInfo(const std::string& InfoText) {
  try {
    // A near-empty report is skipped only after the fifth report; before that it still advances
    // the counter, so the start-up phase ends even while no task runs. The skip also leaves out
    // the rowsChanged signal.
    if (Trimmed(InfoText).size() < 3 && ReportCounter > 5) return;
    std::unordered_map<std::string_view, std::size_t> rowOfId;
    rowOfId.reserve(rows_.size());
    // Filled from the last row upward, so when two rows share a task id the map keeps the first
    // (newest) one. The views stay valid, because the first loop changes no task id and no row is
    // added or removed until it ends.
    for (std::size_t i = rows_.size(); i-- > 0;) rowOfId[rows_[i][kColTaskId]] = i;

    std::vector<std::string_view> entries, fields, sizes;
    SplitInto(InfoText, ';', 10000, entries);
    // Only the entries followed by ';' are taken: "A;B" handles A alone, and the empty part after
    // a trailing ';' is never reached.
    for (std::size_t e = 0; e + 1 < entries.size(); ++e) {
      if (entries[e].empty()) continue;
      // Fields are task id, done, percent, speed and an optional state. For HTTP,
      // "H_0#2.00M*1.00M#50#3.00K/s#1" gives size 2.00M, done 1.00M, percent 50% and speed
      // 3.00K/s.
      SplitInto(entries[e], '#', 100, fields);
      if (fields.size() < 4) continue;
      const auto found = rowOfId.find(fields[0]);
      if (found == rowOfId.end()) continue;
      TaskRow& row = rows_[found->second];
      const bool failedBefore = row[kColState] == kStateFailed;
      row[kColDone] = fields[1];
      row[kColPercent] = std::string(fields[2]) + "%";
      row[kColSpeed] = fields[3];
      // A missing state reads as an empty text, which WholeNumber turns into -1.
      const std::string_view state = fields.size() > 4 ? fields[4] : std::string_view();
      if (IsBtTaskId(row[kColTaskId])) {
        row[kColState] = BtStateWord(WholeNumber(state, -1));
      } else {
        SplitInto(fields[1], '*', 10, sizes);
        // SplitInto always gives at least one part, so the size is the whole done field when it
        // holds no '*', and done is then empty.
        row[kColSize] = sizes[0];
        row[kColDone] = sizes.size() > 1 ? sizes[1] : std::string_view();
        // Not a number: unknown (0 is a file that the server does not have).
        row[kColState] = HttpStateWord(WholeNumber(state, -1));
      }
      // The hook runs only on the change into 失败, not on every later report of a task that is
      // still failed.
      if (!failedBefore && row[kColState] == kStateFailed) {
        // The document as the reader was started on it: in the folder the task was added with.
        const std::string folder = SaveFolderOf(row[kColTaskId]);
        hooks_.taskFailed((folder.empty() ? setup_.DownloadDir : folder) + "/" + row[kColFileName],
                          row[kColTitle] + " " + row[kColDate]);
      }
    }

    std::string noticeText, clickTarget, unrecorded;
    // A row leaves the grid when its state is finished or its percent reads exactly "100%". The
    // index is not advanced after an erase, because the next row has moved into its place.
    for (std::size_t i = 0; i < rows_.size();) {
      if (rows_[i][kColState] != kStateFinished && rows_[i][kColPercent] != "100%") {
        ++i;
        continue;
      }
      // Copied because the erase destroys the row that FinishRow still reads.
      const TaskRow row = rows_[i];
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
      FinishRow(row, noticeText, clickTarget, unrecorded);
    }
    // All titles finished in this report share one notice, and a click on it opens the file of the
    // last one.
    if (!noticeText.empty() && ReportCounter > 2)
      notices_.ShowNoticeLater(kNoticeDoneTitle, noticeText, clickTarget);
    // Told once the report is handled: the box runs the event loop, where the next report
    // may come.
    if (!unrecorded.empty())
      QTimer::singleShot(0, this, [this, text = kRecordsNotFinishedHead + unrecorded] {
        messages_.ShowMessage({"提示", text, win::MessageButtons::kOk, win::MessageIcon::kWarning});
      });
    // The third report (counter 2) stops every task unless StartAutoDown is set, so tasks resumed
    // at start-up do not keep running against the setting.
    if (ReportCounter == 2 && !setup_.StartAutoDown) StopAllTasks();
    // Wraps back to 1000 and never to 5 or below, so the start-up rules are not entered again.
    if (++ReportCounter > 30000) ReportCounter = 1000;
  } catch (...) {
    // The rows already updated stay updated.
    qCDebug(lcDownloads) << "a progress report was not taken whole:"
                         << kxw::CurrentExceptionText().c_str();
  }
  // Emitted after a failure too, so the grid shows the rows that were updated before it.
  emit rowsChanged();
}

void DownloadCore::FinishRow(const TaskRow& row, std::string& noticeText, std::string& clickTarget,
                             std::string& unrecorded) {
  const std::string& id = row[kColTaskId];
  // A row that left at 100% without the finished state is handed to the control's Resum_Rw by its
  // id.
  if (row[kColState] != kStateFinished && id.size() > 1 && control_) control_->Resum_Rw(id);
  finished_.push_back(row);
  finishedKeys_.insert(row[kColKey]);
  // A key marked unrecorded is told as not recorded exactly once: the erase removes the mark, and
  // no record is written for it. Any other key counts as recorded only if marking its record
  // finished succeeds.
  const bool recorded = unrecordedKeys_.erase(row[kColKey]) == 0 &&
                        (IsBtTaskId(id) ? records_.MarkTorrentDone(row[kColKey])
                                        : records_.MarkBookDone(row[kColKey]));
  if (!recorded) {
    qCDebug(lcDownloads) << "the record of the finished task" << row[kColKey].c_str()
                         << "was not marked finished:" << records_.LastError().c_str();
    unrecorded += "\n" + row[kColTitle];
  }
  if (!IsBtTaskId(id)) {
    std::error_code error;
    // The error_code overloads keep a file that is missing or locked from throwing; the tidy-up is
    // skipped for it.
    if (!row[kColGuide].empty()) std::filesystem::remove(row[kColGuide], error);
    if (const auto state = stateFiles_.find(id); state != stateFiles_.end()) {
      std::filesystem::remove(state->second, error);
      stateFiles_.erase(state);
    }
  }
  // A task known since the resumption, or one whose record failed, is finished without a 下载完成
  // notice.
  if (recorded && !IsKnownKey(row[kColKey])) {
    noticeText += row[kColTitle] + "下载完成\n\r";
    // The click target uses the download folder, not the folder the task was saved in.
    clickTarget = setup_.DownloadDir + "/" + row[kColFileName];
  }
}

void DownloadCore::StopAllTasks() {
  for (TaskRow& row : rows_) {
    // Rows whose id has two characters or fewer are skipped, the same length that AddBtTask and
    // AddHttpTask refuse as an id.
    if (row[kColTaskId].size() <= 2) continue;
    row[kColState] = kStateStopped;
    if (control_) control_->StopRw(row[kColTaskId]);
  }
  emit rowsChanged();
}

void DownloadCore::SetRowState(std::size_t row, const char* word) {
  // An index past the last row, such as the grid's empty last row, does nothing.
  if (row >= rows_.size()) return;
  rows_[row][kColState] = word;
  emit rowsChanged();
}

void DownloadCore::RemoveRow(std::size_t row) {
  if (row >= rows_.size()) return;
  // The state file entry is dropped, so FinishRow cannot delete that file later.
  stateFiles_.erase(rows_[row][kColTaskId]);
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
  emit rowsChanged();
}

bool DownloadCore::TakeFinished(const std::string& key, TaskRow* taken) {
  const auto found = std::find_if(finished_.begin(), finished_.end(),
                                  [&](const TaskRow& row) { return row[kColKey] == key; });
  if (found == finished_.end()) return false;
  if (taken) *taken = *found;
  finished_.erase(found);
  // The key stays among the finished keys while another finished row still has it, so a second
  // copy of the task is still refused.
  if (std::none_of(finished_.begin(), finished_.end(),
                   [&](const TaskRow& row) { return row[kColKey] == key; }))
    finishedKeys_.erase(key);
  return true;
}

std::string DownloadCore::SaveFolderOf(const std::string& taskId) const {
  const auto found = saveFolders_.find(taskId);
  // An unknown id gives an empty text, and RunDownInfo then falls back to the download folder.
  return found == saveFolders_.end() ? std::string() : found->second;
}

}  // namespace harrowen
