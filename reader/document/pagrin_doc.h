// Pagrin's one document: takes a pack path, polls until the pack can be read (it may still be
// downloading), then loads it: header, directory, reading state, the usage log's opening
// record and the two-page spreads. It also serves the page sources with the pages' bytes.
//
// Everything but ReadPageData runs on the main thread. The document reaches the reading view
// and the user only through DocumentView: it shows nothing itself and links no widgets.
#pragma once

#include <QTimer>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/pack_format.h"
#include "common/pack_reader.h"
#include "reader/document/complete_file_check.h"
#include "reader/document/document_view.h"
#include "reader/document/presence.h"
#include "reader/document/reader_settings.h"
#include "reader/document/reader_state.h"
#include "reader/document/temp_folder.h"
#include "reader/document/usage_log.h"
#include "reader/render/tone.h"

namespace pagrin {

// A page's data for its page source: the page's bytes (pages inside the pack) or the page
// file's path (page files beside it), with the tone of the document's pages.
struct PageData {
  std::vector<std::uint8_t> bytes;
  ToneSettings tone;
};

}  // namespace pagrin

class CPagrinDoc {
 public:
  // The reader's folder (SetRead.ini, Clk.dat, ...) is the program's own folder.
  CPagrinDoc();
  explicit CPagrinDoc(std::string readerFolder,
                      pagrin::UsageLog::Clock clock = &pagrin::UsageLog::SystemClock);
  CPagrinDoc(const CPagrinDoc&) = delete;
  CPagrinDoc& operator=(const CPagrinDoc&) = delete;

  void SetView(pagrin::DocumentView* view) { view_ = view; }

  // The open operation: a path from the command line, a second start or the open button.
  // A path whose file part is "exit" ends the process. Otherwise reads the settings, puts
  // the view into waiting when a pack was open before, and starts the buffering poll.
  bool OnOpenDocument(const std::string& path);

  // The new-document command: the document shown or being opened is closed (its poll and
  // workers stopped, its spreads and temporary files gone) and the view waits for a
  // document, as after a start without a path. False (nothing done) while a document is
  // being loaded.
  bool OnNewDocument();

  // One tick of the buffering poll (its timer calls it; a test may call it directly).
  void BufferingTimerProc();
  // True while the buffering poll waits for its next tick.
  bool IsPolling() const { return pollTimer_.isActive(); }
  // True while a document is being loaded: the frame's close waits for it.
  bool IsLoading() const { return loading_; }

  // Whether the pack can be opened yet; reports the progress to the view. A pack that can
  // never be read is reported to the view once (kBadFormat) and refused from then on.
  bool CheckDocumentReady(const std::string& packPath);
  // Loads the ready pack; false (reported to the view) when it cannot be read.
  bool LoadDocument(const std::string& packPath);

  // The number of leading pages of the loaded pack that have arrived (0 when the pack
  // cannot be opened); a page whose entry is damaged (it never arrives) counts as passed.
  // It only grows; reaching the page count marks all pages downloaded.
  int CountDownloadedPages();
  // True when both pages of spread i (its one page, for an odd last spread) have arrived;
  // never for a spread with a damaged page.
  bool IsSpreadDownloaded(int spreadIndex);
  // Page i's entry is damaged (its range is negative or passes the pack's total length):
  // the page fails alone.
  bool IsPageBroken(int pageIndex) const;
  bool AllPagesDownloaded() const { return allDownloaded_; }

  // A page file of the pack is present (the path is looked up in the pack's folder).
  bool IsPageFilePresent(const std::string& pagePath) const;
  // The page file that page i's job text names (page-file packs only; empty otherwise).
  std::string GetPageFilePath(int pageIndex) const;
  // Page i's data for its page source; none on any failure. Safe from worker threads.
  std::optional<pagrin::PageData> ReadPageData(int pageIndex) const;

  // Spreads (2i, 2i + 1), an odd last page alone; the first becomes current.
  void BuildSpreads(int pageCount);
  // The view's size has changed: the spreads of the shown document are made again for it
  // (their images and cache files were of the old size), and the spread shown is drawn
  // again in the fit state. Nothing while no document is shown.
  void RefitSpreads();
  // Stops the spread workers, drops the spreads and empties the temporary folder.
  void ResetTempFolder();
  void EmptyTempFolder();

  // An action record of the usage log ("右翻", "左翻", "跳翻", "放大", "缩小", "EXIT").
  void LogReadingAction(const std::string& action, int n1, int n2, int n3, int n4);
  // The frame's close command: empties the temporary folder and writes "EXIT". False
  // while a document is being loaded (the close is then dropped).
  bool PrepareToClose();

  // What the wait panel shows for the document being opened.
  pagrin::WaitPanelContent WaitPanelContent() const;

  pagrin::ReaderState& State() { return state_; }
  const pagrin::ReaderState& State() const { return state_; }
  const pagrin::ReaderSettings& Settings() const { return settings_; }
  const std::string& PackPath() const { return packPath_; }
  const std::string& PackFolder() const { return packFolder_; }
  // The folder the client downloads issues to (empty when it does not exist): the open
  // dialog starts there.
  std::string DownloadFolder() const;
  const std::string& PublicationName() const { return bn_; }  // BN
  const std::string& IssueDate() const { return bd_; }        // BD
  const std::string& IssueId() const { return bi_; }          // BI
  int DisplayPageCount() const { return displayPageCount_; }
  int PageCount() const { return pageCount_; }
  const kxw::PackHeader& Header() const { return header_; }
  std::int32_t DocumentType() const { return header_.documentType; }
  const std::string& OpeningRecord() const { return openingRecord_; }
  const std::string& SettingsText() const { return settingsText_; }
  const pagrin::UsageLog& Usage() const { return usage_; }
  // Writes the usage records buffered so far; the frame calls it on every close.
  void FlushUsageLog() { usage_.Flush(); }
  // Another writer of SetRead.ini (the settings panel's control) is at work on the main
  // thread (true) or done: no reading position is stored from another thread meanwhile.
  void HoldSettingsFile(bool hold) { hold ? usage_.HoldStores() : usage_.ReleaseStores(); }

 private:
  // Stops the workers, drops the spreads, the temporary files and everything read of the
  // pack; the pack's path and names stay.
  void ForgetPack();
  void StartPoll(int milliseconds);
  // Any thread: the poll waiting for its next tick ticks at once.
  void WakePoll();
  void ReportProblem(pagrin::DocumentProblem problem, const std::string& packPath);
  void ApplyHeaderValues(const kxw::PackHeader& header);
  void ApplyReadingState();
  std::string PageText() const;

  std::string readerFolder_;
  pagrin::DocumentView* view_ = nullptr;
  pagrin::ReaderSettings settings_;
  pagrin::ReaderState state_;
  pagrin::UsageLog usage_;
  pagrin::FolderSweeper sweeper_;

  std::string packPath_;
  std::string packFolder_;
  std::string bn_, bd_, bi_;
  int displayPageCount_ = 0;

  QTimer pollTimer_;
  QTimer positionTimer_;  // stores the reading position once the turns pause
  int tickCount_ = 0;
  int waitTime_ = 0;
  bool loading_ = false;
  bool packRefused_ = false;        // the pack has been reported as one that cannot be read
  pagrin::KnownBlocks packBlocks_;  // blocks of the pack found present: not read again
  // Reads a whole pack off the main thread; its end brings the poll's next tick forward.
  pagrin::CompleteFileCheck completeCheck_{[this] { WakePoll(); }};
  int openCount_ = 0;  // opens so far

  std::optional<kxw::PackReader> pack_;
  kxw::PackHeader header_{};
  kxw::PackDirectoryHead directoryHead_{};
  int pageCount_ = 0;
  int downloadedCount_ = 0;
  bool allDownloaded_ = false;
  std::string openingRecord_;
  std::string settingsText_;
};
