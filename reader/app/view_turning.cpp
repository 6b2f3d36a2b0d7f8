// The reading view's page turning: jumps, the turn by the right button, the check that a
// spread has arrived, and the turn itself with its wipe.
#include <QGuiApplication>
#include <QPainter>
#include <QThreadPool>
#include <algorithm>

#include "reader/app/pagrin_view.h"
#include "reader/document/pagrin_doc.h"
#include "reader/panels/first_gg.h"
#include "reader/spreads/page_animations.h"

using pagrin::SpreadRecord;

bool CPagrinView::IsSpreadAvailable(int index) {
  if (!document_) return false;
  if (document_->IsSpreadDownloaded(index)) return true;
  CloseWaitPanel();
  const std::string text =
      "第 " + std::to_string(index + 1) + " 版数据还没有下载完成，请稍候再试！   ";
  ShowWaitPanel(pagrin::FirstGG::kMessage, document_->Settings().FirstConfig, text);
  return false;
}

bool CPagrinView::JumpToSpread(int index) {
  if (!HasDocument()) return false;
  pagrin::ReaderState& state = State();
  if (index == state.CurrentSpreadIndex.load()) return true;
  if (state.ZoomState == 1 || state.ZoomState == 2) OnLeftButtonUp(downPoint_);
  const int target = index > state.LastSpreadIndex ? 0 : index < 0 ? state.LastSpreadIndex : index;
  // The spread that will be shown is the one that must have arrived.
  if (!IsSpreadAvailable(target)) return false;
  const bool backward = state.CurrentSpreadIndex.load() >= target;
  state.CurrentSpreadIndex = target;
  TurnToSpread(backward);
  LogAction("跳翻", 0, 0, 0, 0);
  return true;
}

void CPagrinView::OnRightButtonDown(QPoint point) {
  if (IsClipping() || !HasDocument()) return;
  pagrin::ReaderState& state = State();
  if (state.ZoomState == 1 || state.ZoomState == 2) OnLeftButtonUp(downPoint_);
  const int current = state.CurrentSpreadIndex.load();
  const bool forward = point.x() > state.ViewWidth / 2;
  int target = forward ? current + 1 : current - 1;
  if (target > state.LastSpreadIndex) target = 0;
  if (target < 0) target = state.LastSpreadIndex;
  if (!IsSpreadAvailable(target)) return;
  state.CurrentSpreadIndex = target;
  TurnToSpread(!forward);
  LogAction(forward ? "右翻" : "左翻", point.x(), point.y(), point.x(), point.y());
}

bool CPagrinView::TurnToSpread(bool backward) {
  if (!scheduler_) return false;
  emit currentSpreadChanged(State().CurrentSpreadIndex.load());
  HideScrollBars();
  stepOffset_ = zoomOffset_ = QPoint();
  clickZoomWaiting_ = false;
  DropStepZoom();
  wipeOnArrival_ = WipeDirection::kNone;
  bool shown = false;
  scheduler_->TurnToSpread([&](SpreadRecord& target) {
    ShowTurnTarget(target, backward);
    shown = true;
  });
  if (!shown) {
    // A run of the target goes on: its pages are shown as it draws them.
    currentFit_ = BlankBuffer();
    Display(currentFit_);
  }
  UpdateCursor();
  return true;
}

void CPagrinView::ShowTurnTarget(SpreadRecord& target, bool backward) {
  pagrin::SpreadImages& images = target.images;
  if (images.fitDone) {
    // Complete already (a turn to the spread on display): wiped in.
    currentFit_ = images.fitBuffer;
    backward ? WipeBackward(currentFit_) : WipeForward(currentFit_);
    return;
  }
  currentFit_ = BlankBuffer();
  if (images.fitCache.present) {
    // Its worker draws it from its cache file at once (no decoding here); the spread shown
    // so far stays until then, and the new one is wiped in (PostSpreadImage).
    wipeOnArrival_ = backward ? WipeDirection::kBackward : WipeDirection::kForward;
    return;
  }
  // Its worker draws it page by page.
  Display(currentFit_);
}

void CPagrinView::WipeForward(const QImage& spread) { Wipe(spread, true); }

void CPagrinView::WipeBackward(const QImage& spread) { Wipe(spread, false); }

void CPagrinView::Wipe(const QImage& spread, bool forward) {
  const int width = State().ViewWidth;
  const int height = State().ViewHeight;
  if (spread.isNull() || animationDelayMs_ <= 0) {
    Display(spread);
    return;
  }
  // Each frame copies more of the new spread over what the view shows. The frames are
  // painted in turn into two buffers kept from wipe to wipe, so the one painted is never the
  // one on screen: no frame copies or allocates a whole view (on a loaded machine, touching
  // a fresh view-sized image cost the main thread tens of milliseconds a frame). Both start
  // as what the view shows; frame k paints frame k-1's copies and its own over frame k-2.
  TakePreparedWipeBuffers(QSize(width, height));
  for (QImage& buffer : wipeBuffers_) StartWipeBuffer(buffer, width, height);
  PlayAnimation(
      pagrin::kWipeFrames,
      [this, spread, width, height, forward](int k) {
        QImage& frame = wipeBuffers_[static_cast<std::size_t>(k % 2)];
        {
          QPainter painter(&frame);
          for (int step = std::max(1, k); step <= k + 1; ++step) {
            for (const pagrin::WipeCopy& copy : pagrin::WipeFrame(width, step, forward)) {
              if (copy.width > 0)
                painter.drawImage(QPoint(copy.targetX, 0), spread,
                                  QRect(copy.sourceX, 0, copy.width, height));
            }
          }
        }
        return frame;
      },
      spread);
}

void CPagrinView::StartWipeBuffer(QImage& buffer, int width, int height) const {
  if (buffer.size() != QSize(width, height)) buffer = QImage(width, height, QImage::Format_RGB32);
  if (displayBuffer_.isNull()) {
    buffer.fill(QColor(247, 243, 247));
    return;
  }
  // What the view's buffer does not cover is black, as a copy of it would leave it.
  if (!displayBuffer_.rect().contains(buffer.rect())) buffer.fill(Qt::black);
  QPainter painter(&buffer);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(QPoint(0, 0), displayBuffer_);
}

void CPagrinView::PrepareWipeBuffers() {
  const QSize size(State().ViewWidth, State().ViewHeight);
  if (size.isEmpty() || wipeBuffers_[0].size() == size) return;
  if (preparedWipeBuffers_ && preparedWipeBuffers_->size == size) return;
  auto prepared = std::make_shared<PreparedWipeBuffers>();
  prepared->size = size;
  preparedWipeBuffers_ = prepared;
  QThreadPool::globalInstance()->start([prepared] {
    for (QImage& buffer : prepared->buffers) {
      buffer = QImage(prepared->size, QImage::Format_RGB32);
      buffer.fill(pagrin::SpreadScheduler::kBackgroundColour);  // every page touched here
    }
    prepared->made.store(true, std::memory_order_release);
  });
}

void CPagrinView::TakePreparedWipeBuffers(QSize size) {
  if (!preparedWipeBuffers_ || !preparedWipeBuffers_->made.load(std::memory_order_acquire)) return;
  if (preparedWipeBuffers_->size == size && wipeBuffers_[0].size() != size)
    wipeBuffers_ = std::move(preparedWipeBuffers_->buffers);
  preparedWipeBuffers_.reset();
}
