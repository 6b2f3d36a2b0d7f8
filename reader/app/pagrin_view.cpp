#include "reader/app/pagrin_view.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include "reader/app/view_clip_handler.h"
#include "reader/app/view_cursors.h"
#include "reader/document/pagrin_doc.h"
#include "reader/panels/first_gg.h"
#include "reader/spreads/render_cache.h"

using pagrin::SpreadRecord;

namespace {

const QColor kBackgroundColour(247, 243, 247);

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

SpreadRecord* CPagrinView::Current() const {
  return document_ ? State().CurrentSpread : nullptr;
}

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
}

void CPagrinView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  TakeViewSize();
}

void CPagrinView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isVisible()) TakeViewSize();
  PlaceScrollBars();
}

// The document's calls.

void CPagrinView::SetWaitPanelSize(int width, int height) { waitPanels_.SetPanelSize(width, height); }

void CPagrinView::BeginWaiting(const pagrin::WaitPanelContent& content) {
  if (clipHandler_ && clipHandler_->IsClipping()) clipHandler_->LeaveClipping();
  bInZoon_.reset();
  waitPanels_.BeginWaiting(content.configFile, content.query);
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
  scheduler_->BeginDocument();
  HideScrollBars();
  stepOffset_ = zoomOffset_ = clickPoint_ = QPoint();
  // No worker runs on the spread yet: it is drawn here, page by page.
  pagrin::RenderSpreadCurrentZoom(spread.images, spread.Pages(), RenderContext(spread, true), true,
                                  true);
  Display(spread.images.fitBuffer);
  UpdateCursor();
  scheduler_->StartSpreadWorker(spread, {.open = true, .fit = false, .maxZoom = true});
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
  displayBuffer_ = buffer;
  if (isVisible()) {
    repaint();
  } else {
    update();
  }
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
    painter.fillRect(QRect(covered.right() + 1, 0, client.width() - covered.width(), client.height()),
                     kBackgroundColour);
  if (covered.height() < client.height())
    painter.fillRect(QRect(0, covered.bottom() + 1, covered.width(), client.height() - covered.height()),
                     kBackgroundColour);
}

void CPagrinView::paintEvent(QPaintEvent*) {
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

void CPagrinView::PostSpreadReady(const pagrin::ReadyTicket& ticket) {
  QMetaObject::invokeMethod(this, [this, ticket] { OnPageReady(ticket); }, Qt::QueuedConnection);
}

void CPagrinView::PostSpreadImage(const pagrin::ReadyTicket& ticket, const QImage& image) {
  QMetaObject::invokeMethod(
      this,
      [this, ticket, image] {
        // Only what still belongs to the spread shown in the fit state.
        if (!scheduler_ || !scheduler_->IsCurrentTicket(ticket) || !HasDocument()) return;
        if (State().CurrentSpreadIndex.load() != ticket.spreadIndex || State().ZoomState != 0)
          return;
        Display(image);
      },
      Qt::QueuedConnection);
}

bool CPagrinView::IsSpreadDownloaded(int spreadIndex) {
  return document_ && document_->IsSpreadDownloaded(spreadIndex);
}

void CPagrinView::OnPageReady(const pagrin::ReadyTicket& ticket) {
  if (scheduler_) scheduler_->OnPageReady(ticket);
}
