#include "reader/app/pagrin_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "reader/app/view_clip_handler.h"
#include "reader/app/view_cursors.h"
#include "reader/document/pagrin_doc.h"
#include "reader/panels/first_gg.h"
#include "reader/spreads/render_cache.h"
#include "reader/spreads/spreads_log.h"

using pagrin::SpreadRecord;

namespace {

const QColor kBackgroundColour(247, 243, 247);
// How long the view's size must rest before the spread is fitted to it again: a window
// dragged larger changes it many times.
constexpr int kRefitDelayMs = 100;

}  // namespace

CPagrinView::CPagrinView(QWidget* parent)
    : QWidget(parent),
      waitPanels_(this),
      horizontalBar_(new QScrollBar(Qt::Horizontal, this)),
      verticalBar_(new QScrollBar(Qt::Vertical, this)),
      zoomInCursor_(pagrin::ZoomInCursor()),
      zoomOutCursor_(pagrin::ZoomOutCursor()),
      dragCursor_(pagrin::DragCursor()) {
  setMinimumHeight(200);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  for (QScrollBar* bar : {horizontalBar_, verticalBar_}) {
    // The position counts when the thumb is let go, not while it is dragged.
    bar->setTracking(false);
    bar->setSingleStep(50);
    bar->hide();
  }
  connect(horizontalBar_, &QScrollBar::valueChanged, this,
          [this](int value) { OnScrollBarMoved(Qt::Horizontal, value); });
  connect(verticalBar_, &QScrollBar::valueChanged, this,
          [this](int value) { OnScrollBarMoved(Qt::Vertical, value); });
  animationTimer_.setTimerType(Qt::PreciseTimer);
  connect(&animationTimer_, &QTimer::timeout, this, [this] { OnAnimationTick(); });
  refitTimer_.setSingleShot(true);
  connect(&refitTimer_, &QTimer::timeout, this, [this] { Refit(); });
}

CPagrinView::~CPagrinView() {
  // No worker may outlive the view it posts to.
  scheduler_.reset();
  if (document_) document_->SetView(nullptr);
}

void CPagrinView::SetDocument(CPagrinDoc* document) {
  scheduler_.reset();
  pageSource_.reset();
  document_ = document;
  if (!document_) return;
  pageSource_ = std::make_unique<pagrin::DocumentPageSource>(*document_);
  scheduler_ = std::make_unique<pagrin::SpreadScheduler>(document_->State(), *pageSource_, *this);
  scheduler_->SetCacheBitmapBits(pagrin::DisplayBitmapBits());
  document_->SetView(this);
}

pagrin::ReaderState& CPagrinView::State() const { return document_->State(); }

SpreadRecord* CPagrinView::Current() const { return document_ ? State().CurrentSpread : nullptr; }

bool CPagrinView::HasDocument() const {
  return document_ && State().DocumentLoaded && State().CurrentSpread && State().ZoomState >= 0;
}

int CPagrinView::ZoomState() const { return document_ ? State().ZoomState : -1; }

bool CPagrinView::IsClipping() const { return clipHandler_ && clipHandler_->IsClipping(); }

void CPagrinView::TakeViewSize() {
  if (initialised_ || !document_ || width() <= 0 || height() <= 0) return;
  initialised_ = true;
  State().ViewWidth = width();
  State().ViewHeight = height() - kBottomRoom;
  // Made now, long before a first spread needs it: a fresh image of the view's size costs
  // the main thread tens of milliseconds on a busy machine.
  BlankBuffer();
  PrepareWipeBuffers();
}

void CPagrinView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  TakeViewSize();
}

void CPagrinView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isVisible()) {
    TakeViewSize();
    refitTimer_.start(kRefitDelayMs);
  }
  PlaceScrollBars();
}

void CPagrinView::Refit() {
  if (!initialised_ || !document_ || width() <= 0 || height() <= 0) return;
  const int viewWidth = width();
  const int viewHeight = height() - kBottomRoom;
  if (viewWidth == State().ViewWidth && viewHeight == State().ViewHeight) return;
  // Loading runs on this thread (in a message box it shows): the refit waits for its end.
  if (document_->IsLoading()) {
    refitTimer_.start(kRefitDelayMs);
    return;
  }
  if (IsClipping()) clipHandler_->LeaveClipping();
  State().ViewWidth = viewWidth;
  State().ViewHeight = viewHeight;
  BlankBuffer();
  PrepareWipeBuffers();
  document_->RefitSpreads();
}

// The document's calls.

void CPagrinView::SetWaitPanelSize(int width, int height) {
  waitPanels_.SetPanelSize(width, height);
}

void CPagrinView::BeginWaiting(const pagrin::WaitPanelContent& content) {
  if (clipHandler_ && clipHandler_->IsClipping()) clipHandler_->LeaveClipping();
  bInZoon_.reset();
  waitPanels_.BeginWaiting(content.configFile, content.query, content.offerReturn);
  emit navigationDisabled();
}

void CPagrinView::BeginWaiting() {
  BeginWaiting(document_ ? document_->WaitPanelContent() : pagrin::WaitPanelContent{});
}

void CPagrinView::ClearDisplay() {
  displayBuffer_ = QImage();
  HideScrollBars();
  update();
}

void CPagrinView::SetWaitProgress(int value, const std::string& text) {
  waitPanels_.SetWaitProgress(value, text);
}

void CPagrinView::StopSpreadWorkers() {
  if (scheduler_) scheduler_->StopAllWorkers();
}

void CPagrinView::ShowFirstSpread(SpreadRecord& spread) {
  if (!scheduler_) return;
  TakeViewSize();
  // Now that the view's size is known: the maximum-zoom image must fit its budget.
  pagrin::BoundMaxZoomToView(State());
  scheduler_->BeginDocument();
  HideScrollBars();
  stepOffset_ = zoomOffset_ = clickPoint_ = QPoint();
  clickZoomWaiting_ = false;
  DropStepZoom();
  wipeOnArrival_ = WipeDirection::kNone;
  // The spread's worker draws it; its pages are shown as they come (PostSpreadImage). The
  // blank is painted with the first of them unless the window paints before.
  currentFit_ = BlankBuffer();
  StopAnimation();
  displayBuffer_ = currentFit_;
  update();
  UpdateCursor();
  spread.cancel = 0;
  scheduler_->StartForeground(spread);
}

void CPagrinView::OnDocumentReady(int spreadCount) {
  waitPanels_.OnDocumentReady();
  emit navigationEnabled(spreadCount);
}

// The wait panel.

void CPagrinView::ShowWaitPanel(int mode, const std::string& configFile, const std::string& text) {
  const std::string query = document_ ? document_->WaitPanelContent().query : std::string();
  waitPanels_.ShowWaitPanel(mode, configFile, text, query);
}

void CPagrinView::CloseWaitPanel() { waitPanels_.CloseWaitPanel(); }

void CPagrinView::CentreWaitPanel() { waitPanels_.CentreWaitPanel(); }

// Display.

pagrin::SpreadContext CPagrinView::RenderContext(SpreadRecord& spread, bool show) {
  std::function<void(const QImage&)> display;
  if (show) display = [this](const QImage& buffer) { Display(buffer); };
  return scheduler_->MainThreadContext(spread, std::move(display));
}

void CPagrinView::Display(const QImage& buffer) {
  StopAnimation();
  ShowNow(buffer);
}

void CPagrinView::ShowNow(const QImage& buffer) {
  displayBuffer_ = buffer;
  framePending_ = isVisible();
  update();
}

void CPagrinView::PlayAnimation(int frames, std::function<QImage(int)> drawFrame, QImage last) {
  StopAnimation();
  if (animationDelayMs_ <= 0 || frames <= 0) {
    ShowNow(last);
    return;
  }
  drawFrame_ = std::move(drawFrame);
  animationLast_ = std::move(last);
  animationFrames_ = frames;
  animationFrame_ = 0;
  ShowNow(drawFrame_(animationFrame_++));
  animationTimer_.start(animationDelayMs_);
}

void CPagrinView::OnAnimationTick() {
  // Every frame is painted: a slow paint slows the animation down.
  if (framePending_ && isVisible()) return;
  if (animationFrame_ < animationFrames_) {
    ShowNow(drawFrame_(animationFrame_++));
    return;
  }
  const QImage last = animationLast_;
  StopAnimation();
  ShowNow(last);
}

void CPagrinView::StopAnimation() {
  animationTimer_.stop();
  drawFrame_ = nullptr;
  animationLast_ = QImage();
}

void CPagrinView::PaintDisplay(QPainter& painter) const {
  const QRect client(0, 0, width(), height());
  if (displayBuffer_.isNull()) {
    painter.fillRect(client, kBackgroundColour);
    return;
  }
  painter.drawImage(QPoint(0, 0), displayBuffer_, client);
  // What the buffer does not cover (the view grew after its size was taken).
  const QRect covered = client.intersected(displayBuffer_.rect());
  if (covered.width() < client.width())
    painter.fillRect(
        QRect(covered.right() + 1, 0, client.width() - covered.width(), client.height()),
        kBackgroundColour);
  if (covered.height() < client.height())
    painter.fillRect(
        QRect(0, covered.bottom() + 1, covered.width(), client.height() - covered.height()),
        kBackgroundColour);
}

void CPagrinView::paintEvent(QPaintEvent*) {
  framePending_ = false;
  QPainter painter(this);
  PaintDisplay(painter);
  if (!displayBuffer_.isNull()) emit displayPainted();
}

void CPagrinView::UpdateCursor() {
  if (IsClipping()) {
    setCursor(Qt::CrossCursor);
  } else if (ZoomState() == 1 || ZoomState() == 2) {
    setCursor(zoomOutCursor_);
  } else {
    setCursor(zoomInCursor_);
  }
}

void CPagrinView::LogAction(const char* action, int n1, int n2, int n3, int n4) {
  if (document_) document_->LogReadingAction(action, n1, n2, n3, n4);
}

// The workers' messages.

void CPagrinView::PostToMainThread(std::function<void()> message) {
  bool wake = false;
  {
    std::lock_guard guard(postsMutex_);
    wake = posts_.empty();
    posts_.push_back(std::move(message));
  }
  // By name: the queued call is then made wholly inside Qt, and the message itself went
  // through our own lock above.
  if (wake) QMetaObject::invokeMethod(this, "RunPosts", Qt::QueuedConnection);
}

void CPagrinView::RunPosts() {
  std::deque<std::function<void()>> posts;
  {
    std::lock_guard guard(postsMutex_);
    posts.swap(posts_);
  }
  for (const std::function<void()>& message : posts) message();
}

void CPagrinView::PostRunEnded(const pagrin::ReadyTicket& ticket, pagrin::RunOutcome outcome) {
  PostToMainThread([this, ticket, outcome] { OnRunEnded(ticket, outcome); });
}

void CPagrinView::PostSpreadImage(const pagrin::ReadyTicket& ticket, const QImage& image) {
  PostToMainThread([this, ticket, image] {
    // Only what still belongs to the spread shown (a background run taken over by a
    // turn included), and on screen only in the fit state.
    if (!scheduler_ || !scheduler_->IsCurrentDocument(ticket) || !HasDocument()) return;
    if (State().CurrentSpreadIndex.load() != ticket.spreadIndex) return;
    currentFit_ = image;
    const WipeDirection wipe = wipeOnArrival_;
    wipeOnArrival_ = WipeDirection::kNone;
    if (clickZoomWaiting_ && State().ZoomState == 1) {
      // A click zoom waits for its window: the stand-in grows from the new image.
      Display(InterimClickZoom());
      return;
    }
    if (State().ZoomState != 0) return;
    if (wipe == WipeDirection::kNone) {
      Display(image);
    } else {
      Wipe(image, wipe == WipeDirection::kForward);
    }
    qCDebug(lcSpreads) << "spread" << ticket.spreadIndex << "shown";
  });
}

void CPagrinView::PostStepZoomWindow(const pagrin::StepZoomWindow& window) {
  PostToMainThread([this, window] { OnStepZoomWindow(window); });
}

bool CPagrinView::IsSpreadDownloaded(int spreadIndex) {
  return document_ && document_->IsSpreadDownloaded(spreadIndex);
}

void CPagrinView::OnRunEnded(const pagrin::ReadyTicket& ticket, pagrin::RunOutcome outcome) {
  if (!scheduler_) return;
  scheduler_->OnRunEnded(ticket, outcome);
  if (!clickZoomWaiting_ || !HasDocument() || CurrentWorkerRuns()) return;
  // The run that draws the maximum-zoom image is still to come: the stand-in stays.
  if (!Current()->images.maxZoomReady && scheduler_->IsForegroundWaiting()) return;
  clickZoomWaiting_ = false;
  if (ZoomState() == 1) ShowClickZoomWindow();
}

bool CPagrinView::CurrentWorkerRuns() const {
  const SpreadRecord* spread = Current();
  return spread && scheduler_ && scheduler_->IsWorkerRunning(*spread);
}

QImage CPagrinView::BlankBuffer() {
  const QSize size(std::max(1, State().ViewWidth), std::max(1, State().ViewHeight));
  if (blankBuffer_.size() != size) {
    blankBuffer_ = QImage(size, QImage::Format_RGB32);
    blankBuffer_.fill(kBackgroundColour);
  }
  return blankBuffer_;
}
