/*
 * Runs one clipping. Start takes the fit image, the mouse handlers build the outline and show it
 * on an overlay, and SendToPanel locks the host and opens a CCutDialog. The commands the panel
 * posts come back through HandleSysCommand: done cuts the picture, cancelled drops it, and both
 * unlock the host and end the session. Ending dismisses the panel and restores the display. panel_
 * is a QPointer, so it reads null once the panel has been deleted.
 */
#include "reader/clip/clip_session.h"

#include "platform/win/message_box.h"
#include "reader/clip/clip_picture.h"
#include "reader/clip/clip_texts.h"
#include "reader/document/temp_folder.h"
#include "reader/panels/sys_command.h"
#include "reader/texts/reader_texts.h"

namespace pagrin {

ClipSession::ClipSession(QWidget* view, ClipHost& host) : view_(view), host_(host) {}

ClipSession::~ClipSession() {
  // A panel that is still open when the session is destroyed is dismissed with it.
  if (panel_) panel_->Dismiss();
}

void ClipSession::Start(ClipShape shape) {
  outline_.Start(shape);
  fit_ = host_.ClipFitImage();
  overlay_ = fit_.copy();
  clipping_ = true;
  drawing_ = false;
}

void ClipSession::MouseDown(QPoint point) {
  // While the panel is open the outline is frozen, and a press starts nothing.
  if (!clipping_ || panel_) return;
  // The fit image is fetched again at every press, so the outline is drawn over the current one.
  fit_ = host_.ClipFitImage();
  outline_.Begin(point, DrawRandomOffset());
  outline_.PaintOverlay(overlay_, fit_);
  drawing_ = true;
  host_.ShowClipDisplay(overlay_);
}

void ClipSession::MouseMove(QPoint point, QSize viewSize) {
  if (!clipping_ || !drawing_) return;
  outline_.MoveTo(point, viewSize);
  outline_.PaintOverlay(overlay_, fit_);
  host_.ShowClipDisplay(overlay_);
}

void ClipSession::MouseUp(QPoint point, QSize viewSize) {
  if (!clipping_ || !drawing_) return;
  drawing_ = false;
  outline_.End(point, viewSize);
  outline_.PaintOverlay(overlay_, fit_);
  host_.ShowClipDisplay(overlay_);
  if (autoSend_) host_.PressClipButton();
}

void ClipSession::SendToPanel(const ClipContext& context) {
  if (!clipping_ || panel_) return;
  host_.LockForClipPanel(true);
  locked_ = true;
  // A new panel is created for each sending and is deleted by Dismiss or when it closes; the lock
  // taken just before is released by Unlock on done or cancel.
  panel_ = new CCutDialog(view_);
  panel_->SetNotifyWindow(view_);
  panel_->Start(
      context.cutConfig,
      BuildDescription(context.bn, context.bd, context.spreadIndex, context.maxZoomFactor),
      BuildPointList(outline_, context.maxZoomSize, context.viewSize), WritePreview());
}

std::string ClipSession::WritePreview() const {
  const std::vector<QPoint>& points = outline_.points();
  if (points.size() < 2) return {};
  ClipPictureRequest request;
  request.shape = outline_.shape();
  request.region.points = points;
  // The box is the union of 1-by-1 rectangles around the points, so it covers every point: points
  // (5, 5) and (9, 7) give a box 5 wide and 3 high.
  QRect box(points.front(), QSize(1, 1));
  for (const QPoint& point : points) box |= QRect(point, QSize(1, 1));
  request.region.box = box;
  // The preview is cut from the fit image because the points are still in view coordinates.
  const QImage picture = MakeClipPicture(fit_, request);
  const std::string folder = ReaderTempFolder();
  if (picture.isNull() || folder.empty() || !PrepareFolder(folder)) return {};
  const std::string path = folder + "/" + kClipPreviewFile;
  return picture.save(QString::fromStdString(path), "PNG") ? path : std::string();
}

bool ClipSession::HandleSysCommand(int code, const ClipContext& context) {
  switch (code) {
    case kSysClipDone:
      OnDone(context);
      return true;
    case kSysClipCancelled:
      Cancel();
      return true;
    case kSysClipRepeatFlag:
      // Any flag text other than "0" turns auto-send on, an empty one included.
      if (panel_) autoSend_ = panel_->RepeatFlag() != "0";
      return true;
    case kSysClipPictureRequest:
      OnPictureRequest();
      return true;
    default:
      return false;
  }
}

void ClipSession::OnPictureRequest() {
  if (!panel_) return;
  if (host_.ClipMaxZoomImage().isNull()) {
    win::ShowMessage(
        {kAppTitle, kClipImageNotReady, win::MessageButtons::kOk, win::MessageIcon::kWarning},
        view_);
    return;
  }
  // The control is asked to go on only when the maximum-zoom image can be had; after the warning
  // the request is left unanswered.
  if (auto* control = panel_->Control()) control->StartCutCheckToFile("", "", "", "", "");
}

void ClipSession::OnDone(const ClipContext& context) {
  if (!clipping_) return;
  if (!panel_) return Cancel();  // the panel went before its texts were taken
  // The texts are copied before End, which deletes the panel that holds them.
  const std::array<std::string, 4> texts = panel_->EventTexts();
  Unlock();
  lastCut_ = CutOutClip(host_.ClipMaxZoomImage(), outline_.shape(),
                        {texts[0], texts[1], texts[2], texts[3]}, context.clipFolder,
                        context.background, view_);
  End();
  // With auto-send on, the clipping menu drops again so another clip can follow at once.
  if (autoSend_) host_.ReopenClipMenu();
}

void ClipSession::Cancel() {
  if (!clipping_) return;
  Unlock();
  End();
}

void ClipSession::Unlock() {
  // A second unlock does nothing, so done and cancel can both reach this point safely.
  if (!locked_) return;
  locked_ = false;
  host_.LockForClipPanel(false);
}

void ClipSession::End() {
  clipping_ = false;
  drawing_ = false;
  outline_.Clear();
  if (panel_) panel_->Dismiss();
  host_.EndClipDisplay();
  overlay_ = QImage();
  fit_ = QImage();
}

}  // namespace pagrin
