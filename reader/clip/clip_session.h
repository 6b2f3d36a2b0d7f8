// One clipping of the reading view, from the clipping menu to the saved picture: the
// outline drawn over the fit image with the mouse, the clipping panel it is sent to, and
// the panel's commands (picture wanted, done, cancelled, repeat flag), ending with the
// picture cut out of the maximum-zoom image. The view owns one session, forwards its mouse
// input while IsClipping() and the panel's posted commands, and answers ClipHost.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <string>

#include "reader/clip/clip_cut.h"
#include "reader/clip/clip_outline.h"
#include "reader/clip/cut_dialog.h"

class QWidget;

namespace pagrin {

// What a clipping asks of the view.
class ClipHost {
 public:
  virtual ~ClipHost() = default;
  // The current spread's fit image, over which the outline is drawn.
  virtual QImage ClipFitImage() = 0;
  // The current spread's maximum-zoom image after waiting for it; null when it is not ready.
  virtual QImage ClipMaxZoomImage() = 0;
  // Makes the image the display buffer and shows it (the overlay with the outline).
  virtual void ShowClipDisplay(const QImage& image) = 0;
  // The clipping is over: the fit image is the display buffer again.
  virtual void EndClipDisplay() = 0;
  // locked: the panel is open, so the view, the tool bar's navigation (its top panel kept)
  // and the status strip are off (ResetStrip). Unlocked: the view and the navigation are on
  // again (top panel kept) and the strip gets the spread count and the current spread.
  virtual void LockForClipPanel(bool locked) = 0;
  // Auto-send: presses the tool bar's clipping button, which sends the clip to the panel
  // (through the view's SendClippingToPanel) and ends the tool bar's clipping mode.
  virtual void PressClipButton() = 0;
  // After a finished clip while the repeat flag is set: the clipping menu drops again.
  virtual void ReopenClipMenu() = 0;
};

// What a clipping needs to know of the reader, at the moment it is used.
struct ClipContext {
  std::string cutConfig;   // SetRead.ini's CutConfig file
  std::string clipFolder;  // where pictures are saved: ClipFolder(SetRead.ini's path)
  std::string bn;          // publication name
  std::string bd;          // issue date
  int spreadIndex = 0;     // CurrentSpreadIndex
  float maxZoomFactor = 3.0f;
  QSize viewSize;                    // ViewWidth x ViewHeight
  QSize maxZoomSize;                 // the current spread's maximum-zoom image size
  QColor background{247, 243, 247};  // BackgroundColour
};

// The preview of a clip that the clipping panel shows.
inline constexpr char kClipPreviewFile[] = "ClipPreview.png";

class ClipSession {
 public:
  ClipSession(QWidget* view, ClipHost& host);
  ~ClipSession();
  ClipSession(const ClipSession&) = delete;
  ClipSession& operator=(const ClipSession&) = delete;

  // Clipping mode: the view's mouse draws the outline (cross cursor; right button and
  // arrow keys do nothing).
  bool IsClipping() const { return clipping_; }
  bool AutoSend() const { return autoSend_; }
  const ClipOutline& Outline() const { return outline_; }
  const QImage& Overlay() const { return overlay_; }
  CCutDialog* Panel() const { return panel_; }
  const ClipCutResult& LastCut() const { return lastCut_; }

  // StartClipping, once the view has left any zoom: clipping mode on, no points yet.
  void Start(ClipShape shape);
  // Mouse input in clipping mode, in view coordinates (the move only while the left button
  // is down). Releasing the button presses the tool bar's clip button when auto-send is set.
  void MouseDown(QPoint point);
  void MouseMove(QPoint point, QSize viewSize);
  void MouseUp(QPoint point, QSize viewSize);

  // SendClippingToPanel: locks the reader and opens the clipping panel with the outline's
  // point list and description, and a preview of the clipped region cut from the fit image
  // (kClipPreviewFile in the reader's temporary folder) for the panel to show. Nothing
  // outside clipping mode.
  void SendToPanel(const ClipContext& context);

  // A command the panel posted to the view; true when it was one of the panel's.
  bool HandleSysCommand(int code, const ClipContext& context);

  // OnClipCancel: the clipping ends without a picture (also when another document starts
  // loading while a clipping is open).
  void Cancel();

 private:
  // Writes the preview of the clipped region; its path, or empty when none was written.
  std::string WritePreview() const;
  void OnPictureRequest();
  void OnDone(const ClipContext& context);
  void Unlock();
  void End();

  QWidget* view_;
  ClipHost& host_;
  ClipOutline outline_;
  QImage fit_;
  QImage overlay_;
  QPointer<CCutDialog> panel_;
  bool clipping_ = false;
  bool drawing_ = false;
  bool locked_ = false;  // the reader is locked for the panel
  bool autoSend_ = true;
  ClipCutResult lastCut_;
};

}  // namespace pagrin
