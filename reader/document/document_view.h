// What the document asks of the reading view. The reader's view implements it; the document
// calls it on the main thread only. It is the document's only way to the user: the document
// shows nothing itself and links no widgets.
#pragma once

#include <string>

namespace pagrin {

struct SpreadRecord;

// What the wait panel shows while a document is opened: the FirstConfig file for its
// advertising control and the issue query "BN=..&BD=..&BI=..".
struct WaitPanelContent {
  std::string configFile;
  std::string query;
  // A document is open or on its way: the panel's close button returns to it. Without one
  // (after the new-document command, or a start without a path) there is nothing to return
  // to and the button is not offered.
  bool offerReturn = true;
};

// Why a pack cannot be shown.
enum class DocumentProblem {
  kCannotRead,  // the pack cannot be opened for reading when it is loaded
  kBadFormat,   // the pack is not a document pack this reader can read
};

class DocumentView {
 public:
  virtual ~DocumentView() = default;

  // The wait panel's size for the next time it is shown (SetRead.ini Width and Hieht).
  virtual void SetWaitPanelSize(int width, int height) = 0;

  // Another document is being opened: leave clipping, show the wait panel (waiting mode),
  // disable the view, the tool bar's navigation and the status strip.
  virtual void BeginWaiting(const WaitPanelContent& content) = 0;

  // Drops the shown image: no display buffer, both scroll ranges 0, background erased.
  virtual void ClearDisplay() = 0;

  // Buffering progress for the wait panel: a text to show as it is, or a value 0..100 with
  // an empty text (the panel words it), or -1 with an empty text (ready: the line clears).
  virtual void SetWaitProgress(int value, const std::string& text) = 0;

  // Stops and joins every spread worker; afterwards no worker touches any spread record or
  // reads the document. Called before another document is opened and before it is loaded.
  virtual void StopSpreadWorkers() = 0;

  // The first spread of a loaded document: draw it at once at the current zoom, show it and
  // start its worker (open, no fit, maximum zoom).
  virtual void ShowFirstSpread(SpreadRecord& spread) = 0;

  // The document is loaded and shown: enable the view, the tool bar's navigation (with its
  // top panel) and the status strip with `spreadCount` spreads, close the wait panel and
  // take the keyboard focus.
  virtual void OnDocumentReady(int spreadCount) = 0;

  // The pack `packPath` cannot be shown: tell the user. The view may wait for the user's
  // answer and run the event loop meanwhile (another document may then be opened).
  virtual void ReportDocumentProblem(DocumentProblem problem, const std::string& packPath) = 0;
};

}  // namespace pagrin
