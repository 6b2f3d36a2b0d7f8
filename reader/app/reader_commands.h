// What the tool bar and the status strip ask of the reading view. The view implements it
// and hands itself to CToolEx::Connect; the bars call it on the main thread only.
#pragma once

#include <string>

#include "reader/clip/clip_outline.h"
#include "reader/document/reader_settings.h"

namespace pagrin {

// The open issue as the panels see it.
struct OpenIssue {
  std::string BN;  // publication name
  std::string BD;  // issue date
  std::string BI;  // issue id
  // The reading-state text for the settings panel: "%s##%d##%f##%d##%d" (BN, zoom percent,
  // gamma, contrast, brightness), as the document built it.
  std::string readingState;
};

class ReaderCommands {
 public:
  virtual ~ReaderCommands() = default;

  // The view's right-click page turn at (ViewWidth / 2 - 100, 100) and (ViewWidth / 2 + 100,
  // 100): the previous and the next spread (with their usage records).
  virtual void PreviousSpread() = 0;
  virtual void NextSpread() = 0;
  // Turns to a spread; false (the current spread stays) when it has not arrived yet.
  virtual bool JumpToSpread(int spreadIndex) = 0;
  // The step zoom in and out.
  virtual void StepZoomIn() = 0;
  virtual void StepZoomOut() = 0;
  // Starts drawing a clip of this shape over the fit image (zooming out first).
  virtual void StartClipping(ClipShape shape) = 0;
  // Sends the clip drawn so far to the clipping panel (nothing outside clipping).
  virtual void SendClippingToPanel() = 0;
  // The document's open operation on a path the user chose.
  virtual void OpenDocument(const std::string& path) = 0;
  // Where the open dialog starts: the client's download folder (empty: Qt's choice).
  virtual std::string DownloadFolder() const = 0;

  // SetRead.ini as read at the last open (the file keys absolute).
  virtual const ReaderSettings& Settings() const = 0;
  // The open issue (empty texts before any).
  virtual OpenIssue Issue() const = 0;
  // The settings panel's reply: the new in-memory value of BInZoon ("0": no zoom animation).
  virtual void SetZoomAnimation(const std::string& bInZoon) = 0;
  // The settings panel, whose control writes SetRead.ini itself, is open (true) or gone:
  // meanwhile the reader stores nothing in that file from another thread.
  virtual void SettingsPanelOpen(bool open) = 0;
};

}  // namespace pagrin
