#include "reader/document/pagrin_doc.h"

#include <algorithm>
#include <filesystem>

#include "common/ascii_case.h"
#include "common/codepage.h"
#include "common/text_ops.h"
#include "platform/win/user_paths.h"
#include "reader/document/c_numbers.h"
#include "reader/document/document_log.h"
#include "reader/document/document_name.h"
#include "reader/document/download_folder.h"
#include "reader/document/presence.h"
#include "reader/document/readiness.h"
#include "reader/document/reading_state.h"
#include "reader/document/temp_folder.h"

namespace {

constexpr int kFirstTickMs = 200;
constexpr int kTickMs = 1000;
// How long after the last turn the reading position is stored.
constexpr int kPositionDelayMs = 500;
// How much of a page job text is read: its path ends well before (no file name or path
// of this system is longer than 4 KiB).
constexpr std::size_t kMaxJobTextBytes = 64 * 1024;

// The file part of a path, trimmed of blanks.
std::string TrimmedFilePart(const std::string& path) {
  std::string name = path;
  if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string::npos) {
    name.erase(0, slash + 1);
  }
  const std::size_t first = name.find_first_not_of(' ');
  const std::size_t last = name.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
}

std::string FullPath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

}  // namespace

CPagrinDoc::CPagrinDoc() : CPagrinDoc(win::ProgramDir()) {}

CPagrinDoc::CPagrinDoc(std::string readerFolder, pagrin::UsageLog::Clock clock)
    : readerFolder_(std::move(readerFolder)), usage_(std::move(clock)) {
  // The close command may come before any document: the log's place is known from the start.
  settings_ = pagrin::LoadReaderSettings(readerFolder_);
  usage_.SetFiles(settings_.ClkSendFile, settings_.file);
  pollTimer_.setSingleShot(true);
  pollTimer_.callOnTimeout([this] { BufferingTimerProc(); });
  positionTimer_.setSingleShot(true);
  positionTimer_.callOnTimeout([this] { usage_.StorePendingPosition(); });
}

bool CPagrinDoc::OnOpenDocument(const std::string& path) {
  const std::string fullPath = FullPath(path);
  if (kxw::EqualsIgnoringAsciiCase(TrimmedFilePart(fullPath), "exit") ||
      kxw::EqualsIgnoringAsciiCase(TrimmedFilePart(path), "exit")) {
    std::_Exit(0);
  }

  // The workers of the document shown so far read its pack and folder: they end first.
  if (!packPath_.empty() && view_) view_->StopSpreadWorkers();

  const std::size_t slash = fullPath.rfind('/');
  packFolder_ = slash == std::string::npos ? std::string() : fullPath.substr(0, slash);

  const pagrin::DocumentName name = pagrin::ParseDocumentFileName(fullPath);
  bn_ = name.bn;
  bd_ = name.bd;
  bi_ = name.bi;
  displayPageCount_ = 0;
  settings_ = pagrin::LoadReaderSettings(readerFolder_);
  usage_.SetFiles(settings_.ClkSendFile, settings_.file);
  if (view_) view_->SetWaitPanelSize(pagrin::AtoI(settings_.Width), pagrin::AtoI(settings_.Hieht));

  if (!packPath_.empty()) {
    if (view_) {
      view_->BeginWaiting(WaitPanelContent());
      view_->ClearDisplay();
    }
    state_.DocumentLoaded = false;
  }
  waitTime_ = pagrin::AtoI(settings_.WaitTime);
  tickCount_ = 0;
  packRefused_ = false;
  packBlocks_.Clear();
  completeCheck_.Reset();
  ++openCount_;

  // PdfLock and CacheBitmapLock stay as they are: they live as long as the process, so a
  // worker of the previous document that still holds one is never left with a dead lock.
  packPath_ = fullPath;
  StartPoll(kFirstTickMs);
  return true;
}

bool CPagrinDoc::OnNewDocument() {
  if (loading_) return false;
  pollTimer_.stop();
  completeCheck_.Reset();
  if (view_) view_->StopSpreadWorkers();
  state_.DocumentLoaded = false;
  ForgetPack();
  packPath_.clear();
  packFolder_.clear();
  bn_.clear();
  bd_.clear();
  bi_.clear();
  displayPageCount_ = 0;
  packRefused_ = false;
  ++openCount_;  // a message box still up belongs to the document that went
  if (view_) {
    view_->BeginWaiting(WaitPanelContent());
    view_->ClearDisplay();
  }
  return true;
}

void CPagrinDoc::StartPoll(int milliseconds) {
  pollTimer_.stop();
  pollTimer_.start(milliseconds);
}

void CPagrinDoc::WakePoll() {
  QMetaObject::invokeMethod(
      &pollTimer_,
      [this] {
        if (pollTimer_.isActive()) StartPoll(0);
      },
      Qt::QueuedConnection);
}

void CPagrinDoc::BufferingTimerProc() {
  pollTimer_.stop();
  if (packPath_.empty()) return;
  const int open = openCount_;
  const bool ready = CheckDocumentReady(packPath_);
  // Another document opened while a message was shown: its own poll has started.
  if (openCount_ != open) return;
  // A refused pack cannot become readable by waiting: the poll ends with its one message.
  if (packRefused_) return;
  if (ready && tickCount_ >= waitTime_) {
    loading_ = true;
    LoadDocument(packPath_);
    loading_ = false;
    return;
  }
  if (ready && view_) {
    view_->SetWaitProgress(98, "正在缓冲数据 98 % ，预计还需要等待 " +
                                   std::to_string(waitTime_ - tickCount_) + " 秒......");
  }
  StartPoll(kTickMs);
  ++tickCount_;
}

bool CPagrinDoc::CheckDocumentReady(const std::string& packPath) {
  if (packRefused_) return false;
  const pagrin::Readiness readiness =
      pagrin::CheckPackReadiness(packPath, packFolder_, &packBlocks_,
                                 [this](const std::string& path, std::int64_t totalLength) {
                                   return completeCheck_.Ask(path, totalLength);
                                 });
  if (readiness.headerTaken) ApplyHeaderValues(readiness.header);
  if (readiness.badFormat) {
    packRefused_ = true;
    ReportProblem(pagrin::DocumentProblem::kBadFormat, packPath);
    return false;
  }
  if (readiness.reportProgress && view_) view_->SetWaitProgress(readiness.progress, "");
  return readiness.ready;
}

void CPagrinDoc::ApplyHeaderValues(const kxw::PackHeader& header) {
  const std::string name = kxw::LoadTextField(header.name, sizeof header.name);
  const std::string date = kxw::LoadTextField(header.date, sizeof header.date);
  if (!kxw::EqualsIgnoringAsciiCase(name, "KXW")) bn_ = name;
  if (!kxw::EqualsIgnoringAsciiCase(date, "KXW")) bd_ = date;
  if (bi_.empty()) bi_ = kxw::LoadTextField(header.idText, sizeof header.idText);
  if (header.pageCount > 0) displayPageCount_ = header.pageCount;
}

void CPagrinDoc::ReportProblem(pagrin::DocumentProblem problem, const std::string& packPath) {
  if (view_) view_->ReportDocumentProblem(problem, packPath);
}

void CPagrinDoc::ForgetPack() {
  ResetTempFolder();
  state_.LastSpreadIndex = -1;
  state_.CurrentSpreadIndex = -1;
  state_.BackgroundSpreadIndex = -1;
  state_.CurrentSpread = nullptr;
  state_.BackgroundSpread = nullptr;
  pack_.reset();
  header_ = {};
  directoryHead_ = {};
  pageCount_ = 0;
  downloadedCount_ = 0;
  allDownloaded_ = false;
}

bool CPagrinDoc::LoadDocument(const std::string& packPath) {
  ForgetPack();
  // What the whole-pack read found present is not read again when the pages are counted.
  if (pagrin::KnownBlocks read = completeCheck_.TakeKnownBlocks(); read.Count() > 0)
    packBlocks_ = std::move(read);

  kxw::PackError error = kxw::PackError::kNone;
  pack_ = kxw::PackReader::Open(packPath, &error);
  if (!pack_) {
    ReportProblem(error == kxw::PackError::kCannotOpen ? pagrin::DocumentProblem::kCannotRead
                                                       : pagrin::DocumentProblem::kBadFormat,
                  packPath);
    return false;
  }
  header_ = pack_->header();
  directoryHead_ = pack_->directoryHead();
  pageCount_ = directoryHead_.pageCount;

  ApplyReadingState();
  openingRecord_ = pagrin::BuildOpeningRecord(
      bn_, bd_, displayPageCount_, state_.ViewWidth, state_.ViewHeight,
      pagrin::LocalTimeText(pagrin::UsageLog::SystemClock(), "%Y-%m-%d"), header_.zoom);
  settingsText_ = pagrin::BuildSettingsText(bn_, header_.zoom, PageText());

  BuildSpreads(pageCount_);
  state_.DocumentLoaded = true;

  state_.CurrentSpread->cancel = 0;
  state_.ZoomState = 0;
  if (view_) view_->ShowFirstSpread(*state_.CurrentSpread);
  if (view_) view_->OnDocumentReady(state_.LastSpreadIndex + 1);
  usage_.StartDocument(openingRecord_);
  return true;
}

void CPagrinDoc::ApplyReadingState() {
  const std::optional<pagrin::ReadingState> reading =
      pagrin::FindReadingState(pagrin::ReadWorkParLines(settings_.WorkPar), bn_);
  if (!reading) return;
  header_.zoom = reading->zoom;
  kxw::StoreTextField(header_.pageText, sizeof header_.pageText, reading->toneText);
}

std::string CPagrinDoc::PageText() const {
  return kxw::LoadTextField(header_.pageText, sizeof header_.pageText);
}

void CPagrinDoc::BuildSpreads(int pageCount) {
  const int type = header_.documentType;
  const int spreadCount = (pageCount + 1) / 2;
  for (int i = 0; i < spreadCount; ++i) {
    auto spread = std::make_unique<pagrin::SpreadRecord>();
    const int right = 2 * i + 1 < pageCount ? 2 * i + 1 : -1;
    pagrin::InitSpreadPages(*spread, i, 2 * i, type, right, type);
    state_.Spreads.push_back(std::move(spread));
  }
  state_.LastSpreadIndex = static_cast<int>(state_.Spreads.size()) - 1;
  state_.CurrentSpreadIndex = state_.Spreads.empty() ? -1 : 0;
  state_.CurrentSpread = state_.Spreads.empty() ? nullptr : state_.Spreads.front().get();
  state_.BackgroundSpreadIndex = -1;
  state_.BackgroundSpread = nullptr;
  state_.MaxZoomFactor = static_cast<float>(header_.zoom) * 0.01f;
  state_.StepZoomFactor = state_.MaxZoomFactor - 1.0f;
  // Any header value: the maximum-zoom image must fit its memory budget.
  pagrin::BoundMaxZoomToView(state_);
}

void CPagrinDoc::RefitSpreads() {
  if (!state_.DocumentLoaded || !pack_ || loading_) return;
  const int shown = state_.CurrentSpreadIndex.load();
  ResetTempFolder();
  BuildSpreads(pageCount_);
  if (state_.Spreads.empty()) return;
  if (shown > 0 && shown <= state_.LastSpreadIndex) {
    state_.CurrentSpreadIndex = shown;
    state_.CurrentSpread = state_.Spreads[static_cast<std::size_t>(shown)].get();
  }
  state_.CurrentSpread->cancel = 0;
  state_.ZoomState = 0;
  if (view_) view_->ShowFirstSpread(*state_.CurrentSpread);
}

void CPagrinDoc::ResetTempFolder() {
  if (state_.CurrentSpread && view_) {
    view_->StopSpreadWorkers();
    view_->ClearDisplay();
  }
  state_.CurrentSpread = nullptr;
  state_.BackgroundSpread = nullptr;
  state_.Spreads.clear();
  state_.TempFolder = pagrin::ReaderTempFolder();
  // The last document's cache files go on the sweeper's thread: deleting them here held the
  // first spread of the next one up by tens of milliseconds.
  if (!state_.TempFolder.empty() && !sweeper_.EmptyAndPrepare(state_.TempFolder)) {
    // The spreads are then drawn from their pages each time, without cache files.
    qCDebug(lcDocument) << "the temporary folder" << state_.TempFolder.c_str()
                        << "cannot be prepared";
  }
}

void CPagrinDoc::EmptyTempFolder() { pagrin::EmptyFolder(state_.TempFolder); }

int CPagrinDoc::CountDownloadedPages() {
  if (!pack_) return 0;
  int next = downloadedCount_;
  const bool inside = header_.documentType == kxw::kDjvuInPack;
  const std::int64_t length = inside ? pagrin::FileLength(packPath_) : 0;
  if (length < 0) return 0;
  for (; next < pageCount_; ++next) {
    // A page whose entry is damaged never arrives: it does not hold back the pages after it.
    if (IsPageBroken(next)) continue;
    if (inside) {
      const kxw::PageEntry& entry = pack_->entries()[static_cast<std::size_t>(next)];
      const std::int64_t end = static_cast<std::int64_t>(entry.dataOffset) + entry.dataLength;
      if (length < end ||
          !pagrin::IsRangeDownloaded(packPath_, entry.dataOffset, entry.dataLength, &packBlocks_)) {
        break;
      }
    } else if (!IsPageFilePresent(GetPageFilePath(next))) {
      break;
    }
  }
  downloadedCount_ = next;
  if (downloadedCount_ >= pageCount_) allDownloaded_ = true;
  return downloadedCount_;
}

bool CPagrinDoc::IsPageBroken(int pageIndex) const {
  return pack_ && !pack_->IsPageRangeValid(static_cast<std::size_t>(pageIndex));
}

bool CPagrinDoc::IsSpreadDownloaded(int spreadIndex) {
  const int count = CountDownloadedPages();
  if (!allDownloaded_ && count / 2 < spreadIndex + 1) return false;
  // A spread with a damaged page stays "not downloaded"; the spreads around it do not.
  const int left = 2 * spreadIndex;
  return !IsPageBroken(left) && (left + 1 >= pageCount_ || !IsPageBroken(left + 1));
}

bool CPagrinDoc::IsPageFilePresent(const std::string& pagePath) const {
  return pagrin::IsPageFilePresent(pagePath, packFolder_);
}

std::string CPagrinDoc::GetPageFilePath(int pageIndex) const {
  if (!pack_ || pageIndex < 0 || header_.documentType == kxw::kDjvuInPack) return {};
  // A job text is a few hundred bytes: only its start is read, however long the page's
  // range, so that a hostile page costs no more than a real one (this runs on every poll).
  const std::size_t index = static_cast<std::size_t>(pageIndex);
  const auto page = pack_->ReadPageStart(index, kMaxJobTextBytes);
  if (!page) return {};
  const std::string text(page->begin(), page->end());
  const std::vector<std::string> parts = kxw::SplitText(text, kxw::kJobFieldSeparator);
  const bool whole =
      page->size() ==
      kxw::kPagePrefixLength + static_cast<std::size_t>(pack_->entries()[index].dataLength);
  // In a cut text the path is only known when its closing separator was read.
  if (parts.size() < (whole ? 2u : 3u)) return {};
  std::string path = kxw::FromGbk(parts[1]);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::optional<pagrin::PageData> CPagrinDoc::ReadPageData(int pageIndex) const {
  if (!pack_ || pageIndex < 0) return std::nullopt;
  pagrin::PageData data;
  if (header_.documentType == kxw::kDjvuInPack) {
    auto page = pack_->ReadPage(static_cast<std::size_t>(pageIndex));
    if (!page) return std::nullopt;
    data.bytes = std::move(*page);
  } else {
    const std::string path = pagrin::PageFileInPackFolder(GetPageFilePath(pageIndex), packFolder_);
    if (path.empty()) return std::nullopt;
    data.bytes.assign(path.begin(), path.end());
  }
  data.tone = pagrin::ParseToneText(PageText());
  return data;
}

void CPagrinDoc::LogReadingAction(const std::string& action, int n1, int n2, int n3, int n4) {
  usage_.LogReadingAction(action, state_.CurrentSpreadIndex, bi_, n1, n2, n3, n4);
  // The reading position goes to SetRead.ini once the turns pause (and at every close).
  if (usage_.HasPendingPosition()) positionTimer_.start(kPositionDelayMs);
}

bool CPagrinDoc::PrepareToClose() {
  EmptyTempFolder();
  LogReadingAction("EXIT", 0, 0, 0, 0);
  return !loading_;
}

std::string CPagrinDoc::DownloadFolder() const { return pagrin::DownloadFolderOf(readerFolder_); }

pagrin::WaitPanelContent CPagrinDoc::WaitPanelContent() const {
  return {settings_.FirstConfig, "BN=" + bn_ + "&BD=" + bd_ + "&BI=" + bi_, !packPath_.empty()};
}
