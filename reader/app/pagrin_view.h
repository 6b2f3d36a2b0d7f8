// The reading view, the frame's middle pane: shows the current two-page spread and never
// draws pages itself. Its paint handler only copies the display buffer, one of the memory
// images of the current spread (or an animation frame), and every change of the display
// puts another buffer there. The view holds the zoom state (fit, click zoom, step zoom),
// lets the reader drag and scroll the zoomed spread, turns pages (right button, page keys,
// tool bar, status strip), writes a usage record for every turn and click zoom, hosts the
// wait panel, and owns the spread workers' scheduler, whose ready messages reach it through
// queued calls.
//
//   ZoomState | shows                  | zoom
//   -1        | nothing (no document)  |
//    0        | the fit image          | fit
//    1        | the click-zoom window  | MaxZoomFactor
//    2        | the step-zoom window   | StepZoomFactor, 1 to 8
//
// Everything runs on the main thread.
#pragma once

#include <QCursor>
#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "reader/document/document_page_source.h"
#include "reader/document/document_view.h"
#include "reader/panels/wait_panel_host.h"
#include "reader/spreads/spread_scheduler.h"

class CPagrinDoc;
class QScrollBar;
class ViewClipHandler;

class CPagrinView : public QWidget, public pagrin::DocumentView, public pagrin::SpreadHost {
  Q_OBJECT

 public:
  // Room left below the spread images: ViewHeight is the client height less this.
  static constexpr int kBottomRoom = 8;
  // Margin added to the zoomed spread's size for the scroll ranges and the drag limits.
  static constexpr int kScrollMargin = pagrin::kZoomScrollMargin;
  static constexpr int kHighestStepZoom = 8;

  explicit CPagrinView(QWidget* parent = nullptr);
  ~CPagrinView() override;

  // Wires the view and the document both ways (the document's view becomes this one).
  void SetDocument(CPagrinDoc* document);
  CPagrinDoc* Document() const { return document_; }

  // The document's calls.
  void SetWaitPanelSize(int width, int height) override;
  void BeginWaiting(const pagrin::WaitPanelContent& content) override;
  void ClearDisplay() override;
  void SetWaitProgress(int value, const std::string& text) override;
  void StopSpreadWorkers() override;
  void ShowFirstSpread(pagrin::SpreadRecord& spread) override;
  void OnDocumentReady(int spreadCount) override;
  // Shows the problem's message (document_messages.cpp).
  void ReportDocumentProblem(pagrin::DocumentProblem problem, const std::string& packPath) override;

  // Start-up: the waiting state with the wait panel of the document being opened.
  void BeginWaiting();
  // The wait panel (mode 0 waiting, 1 message with `text`); see WaitPanelHost.
  void ShowWaitPanel(int mode, const std::string& configFile, const std::string& text);
  void CloseWaitPanel();
  void CentreWaitPanel();
  pagrin::WaitPanelHost& WaitPanels() { return waitPanels_; }

  // Page turning. JumpToSpread: to spread i (past the last comes the first, before the
  // first the last), when it has arrived; "跳翻" is logged. IsSpreadAvailable: both pages
  // of spread i have arrived; otherwise the wait panel tells so. TurnToSpread: shows
  // CurrentSpreadIndex (set by the caller), with the wipe when it comes from its cache file.
  bool JumpToSpread(int index);
  bool IsSpreadAvailable(int index);
  bool TurnToSpread(bool backward);
  // The end of a worker's run: the scheduler starts what waits (the next background spread
  // after a ready message); a click zoom that waits for the maximum-zoom image is finished.
  void OnRunEnded(const pagrin::ReadyTicket& ticket, pagrin::RunOutcome outcome);

  // The mouse handlers, also called with chosen points: the tool bar's previous and next
  // buttons right-click at ViewWidth / 2 - 100 or + 100, y 100; Enter and zoomed turns
  // release the left button at the down point.
  void OnLeftButtonDown(QPoint point);
  void OnLeftButtonUp(QPoint point);
  void OnRightButtonDown(QPoint point);
  // A move while the left button is held (or a simulated one from scrolling).
  void OnDragMove(QPoint point);

  // The step zoom, one factor up or down (the tool bar's zoom buttons). The factor and the
  // zoom state change at once; the window follows when a worker has composed it (the view
  // never waits for it), and drags wait for it meanwhile.
  void StepZoomIn();
  void StepZoomOut();
  bool IsStepZoomWaiting() const { return stepZoomWaiting_; }
  // A click zoom shows its stand-in while the maximum-zoom image is on its way.
  bool IsClickZoomWaiting() const { return clickZoomWaiting_; }

  // Waits (at most 4.5 s) for the current spread's worker to finish its maximum-zoom image;
  // true when the image is ready.
  bool WaitForMaxZoomImage();

  // For clipping and printing: what the view shows (its buffer, of which the top-left
  // client-sized part is on screen); the current spread's maximum-zoom image once ready
  // (waits like WaitForMaxZoomImage; null when it is not); the zoom state and positions.
  const QImage& DisplayBuffer() const { return displayBuffer_; }
  QImage MaxZoomImage();
  int ZoomState() const;
  QPoint ZoomOffset() const { return zoomOffset_; }  // click-zoom position in the zoomed spread
  QPoint StepOffset() const { return stepOffset_; }  // step-zoom position
  QPoint ClickPoint() const { return clickPoint_; }
  QPoint DownPoint() const { return downPoint_; }
  void SetClipHandler(ViewClipHandler* handler) { clipHandler_ = handler; }
  // The current spread's fit image (null without a document).
  QImage FitImage() const;
  // Back to the fit image from a click or step zoom (nothing in the fit state).
  void LeaveZoom();
  // Makes the image the display buffer and shows it (the clipping overlay, then the fit
  // image again).
  void ShowImage(const QImage& image) { Display(image); }
  // The in-memory BInZoon of the reading-settings panel ("0": no zoom animation), in force
  // until the next document is opened, which reads SetRead.ini again.
  void SetZoomAnimation(const std::string& bInZoon) { bInZoon_ = bInZoon; }
  // Paints the visible part of the display into a printer's or window's painter.
  void PaintDisplay(QPainter& painter) const;

  // Delay between animation frames (25 ms; 0 shows only the last frame of each). The frames
  // are shown by a timer, so that input keeps flowing meanwhile; any other display ends a
  // running animation at once.
  void SetAnimationDelay(int milliseconds) { animationDelayMs_ = milliseconds; }
  bool IsAnimating() const { return animationTimer_.isActive(); }
  pagrin::SpreadScheduler* Scheduler() const { return scheduler_.get(); }

 signals:
  // The spread shown changes (the status strip's counter).
  void currentSpreadChanged(int index);
  // A document is shown with its number of spreads: the tool bar's navigation and its top
  // panel (TopConfig), the status strip's counters.
  void navigationEnabled(int spreadCount);
  // A document is being opened: the tool bar's navigation off, the status strip reset.
  void navigationDisabled();
  // The display buffer was painted onto the window.
  void displayPainted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The scheduler's host. The posts come from worker threads and are queued for this one:
  // PostToMainThread keeps the message under a lock of its own and wakes the main thread by
  // a queued call of RunPosts, which runs every message queued.
  void PostToMainThread(std::function<void()> message);
  Q_INVOKABLE void RunPosts();
  void PostRunEnded(const pagrin::ReadyTicket& ticket, pagrin::RunOutcome outcome) override;
  void PostSpreadImage(const pagrin::ReadyTicket& ticket, const QImage& image) override;
  void PostStepZoomWindow(const pagrin::StepZoomWindow& window) override;
  bool IsSpreadDownloaded(int spreadIndex) override;

  pagrin::ReaderState& State() const;
  pagrin::SpreadRecord* Current() const;
  bool HasDocument() const;
  bool IsClipping() const;
  void TakeViewSize();
  // The view's size changed: ViewWidth and ViewHeight follow it and the spread shown is
  // fitted and drawn again (once the resizing has paused).
  void Refit();
  // Makes the buffer the display buffer and shows it at once.
  void Display(const QImage& buffer);
  pagrin::SpreadContext RenderContext(pagrin::SpreadRecord& spread, bool show);
  void LogAction(const char* action, int n1, int n2, int n3, int n4);
  void UpdateCursor();
  bool ZoomAnimationOn() const;

  // Page turning; the wipes bring in the new spread's buffer from the right (forward) or
  // from the left (backward), and end by showing it.
  void ShowTurnTarget(pagrin::SpreadRecord& target, bool backward);
  void WipeForward(const QImage& spread);
  void WipeBackward(const QImage& spread);
  void Wipe(const QImage& spread, bool forward);
  // `buffer` made the view's size and filled with what the view shows.
  void StartWipeBuffer(QImage& buffer, int width, int height) const;
  // Has the wipe's two buffers of the view's size made and touched on a thread of Qt's pool,
  // long before the first wipe needs them: faulting in 13 MB of fresh memory cost this
  // thread over a tenth of a second on a busy machine. The wipe takes them once made.
  void PrepareWipeBuffers();
  void TakePreparedWipeBuffers(QSize size);

  // Shows `frames` frames, `drawFrame(k)` giving frame k (0-based), one every
  // animationDelayMs_ once the frame before has been painted, then `last`; without a delay
  // only `last`.
  void PlayAnimation(int frames, std::function<QImage(int)> drawFrame, QImage last);
  void StopAnimation();
  void OnAnimationTick();
  // Shows an animation frame (without ending the animation): the view is painted by the
  // event loop, never while the caller waits (a synchronous paint waits for the X server).
  void ShowNow(const QImage& buffer);

  // Whether the current spread's worker runs: its pages and images are then its own, and
  // the view shows what it has instead of waiting.
  bool CurrentWorkerRuns() const;
  // A view-sized image of the background colour (shown until a spread's first page).
  QImage BlankBuffer();

  // Zoom.
  void ClickZoomIn(QPoint point);
  // The click-zoom window from the maximum-zoom image (or the pages); shown with its scroll
  // bars. InterimClickZoom: the fit image enlarged around the click, shown while the
  // worker still draws the maximum-zoom image (and grown again from the spread's image when
  // it comes). ShownFit: the current spread's fit image as far as it has come, or what the
  // view shows while none of it has.
  void ShowClickZoomWindow(const QImage& animateFrom = QImage());
  QImage InterimClickZoom() const;
  QImage ShownFit() const;
  void ClickZoomOut(QPoint point);
  // The current spread's fit image: as last shown while its worker runs, else completed.
  QImage CurrentFit();
  void EndDrag();
  // The zoomed spread's canvas in the state's layouts, and a position kept inside it.
  QPoint ClampedOffset(pagrin::SpreadRecord& spread, QPoint position, int zoomState) const;
  // The step zoom's window at StepZoomFactor, asked of the spread's worker; a window that
  // comes is shown when it answers the latest request still awaited.
  void RequestStepZoomWindow(pagrin::SpreadRecord& spread, float fromFactor);
  void DropStepZoom();
  void OnStepZoomWindow(const pagrin::StepZoomWindow& window);
  QImage ComposeZoomWindow(pagrin::SpreadRecord& spread, int zoomState);
  // The zoom animations from `source`, ending by showing `last`.
  void AnimateZoomIn(const QImage& source, float zoom, QPoint point, const QImage& last);
  void AnimateZoomOut(const QImage& source, float zoom, QPoint point, const QImage& last);
  void AnimateZoom(const QImage& source, float zoom, QPoint point, bool zoomIn, const QImage& last);
  // The last frame of that animation (the stand-in while a window is awaited).
  QImage ZoomAnimationEnd(const QImage& source, float zoom, QPoint point, bool zoomIn) const;

  // Scroll bars.
  void HideScrollBars();
  void ShowScrollBars(QSize spreadSize, QPoint position);
  void ScrollBarsForClickZoom();
  void PlaceScrollBars();
  void ScrollBy(Qt::Orientation orientation, int delta);
  void OnScrollBarMoved(Qt::Orientation orientation, int value);
  void DragBy(Qt::Orientation orientation, int difference);

  CPagrinDoc* document_ = nullptr;
  std::unique_ptr<pagrin::DocumentPageSource> pageSource_;
  std::unique_ptr<pagrin::SpreadScheduler> scheduler_;
  pagrin::WaitPanelHost waitPanels_;
  ViewClipHandler* clipHandler_ = nullptr;

  bool initialised_ = false;  // ViewWidth and ViewHeight have been taken
  QTimer refitTimer_;         // runs Refit once the view's size has stopped changing
  QImage displayBuffer_;
  QImage animationBuffer_;
  std::array<QImage, 2> wipeBuffers_;  // the wipe's frames, painted in turn
  struct PreparedWipeBuffers {
    QSize size;
    std::array<QImage, 2> buffers;
    std::atomic<bool> made{false};
  };
  std::shared_ptr<PreparedWipeBuffers> preparedWipeBuffers_;  // on their way, or made
  QTimer animationTimer_;
  int animationFrame_ = 0;
  // A frame was shown and its paint has not come yet: the animation waits for it.
  bool framePending_ = false;
  int animationFrames_ = 0;
  std::function<QImage(int)> drawFrame_;
  QImage animationLast_;
  QImage blankBuffer_;
  QImage currentFit_;  // the current spread's fit image as last shown (complete or not)
  std::mutex postsMutex_;
  std::deque<std::function<void()>> posts_;  // the workers' messages, not yet run
  bool clickZoomWaiting_ = false;            // the click zoom waits for the maximum-zoom image
  // The turn's spread comes from its cache file: the first image of it is wiped in.
  enum class WipeDirection { kNone, kForward, kBackward };
  WipeDirection wipeOnArrival_ = WipeDirection::kNone;
  QPoint stepOffset_;                  // step-zoom position, mirrored to the scroll bars
  QPoint downPoint_;                   // where the left button went down
  QPoint clickPoint_;                  // ClickPoint: the point of the last click zoom
  QPoint zoomOffset_;                  // ZoomOffset: the click-zoom position
  QPoint draggedOffset_;               // the position the last drag move stored
  bool stepZoomWaiting_ = false;       // a step-zoom window is awaited
  std::uint64_t stepZoomRequest_ = 0;  // the latest step-zoom request
  float stepOffsetFactor_ = 0.0f;      // the factor stepOffset_ was taken at
  bool leftDown_ = false;
  int animationDelayMs_ = 25;
  std::optional<std::string> bInZoon_;  // the settings panel's value, over SetRead.ini's

  QScrollBar* horizontalBar_;
  QScrollBar* verticalBar_;
  int lastHorizontal_ = 0;
  int lastVertical_ = 0;

  QCursor zoomInCursor_;
  QCursor zoomOutCursor_;
  QCursor dragCursor_;
};
