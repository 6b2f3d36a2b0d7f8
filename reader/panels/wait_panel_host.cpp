/*
 * Keeps at most one wait panel over the view. ShowWaitPanel creates it, CentreWaitPanel and the
 * view's move and resize events reposition it, and CloseWaitPanel destroys it. BeginWaiting and
 * OnDocumentReady wrap these with disabling and re-enabling the view.
 */
#include "reader/panels/wait_panel_host.h"

#include <QEvent>

#include "platform/adctl/adctl_interface.h"

namespace pagrin {

// As the view's child, the host is destroyed with the view; the event filter lets it follow the
// view's geometry.
WaitPanelHost::WaitPanelHost(QWidget* view) : QObject(view), view_(view) {
  view_->installEventFilter(this);
}

// The panel belongs to the window, not to the view, so without this it would outlive the host.
WaitPanelHost::~WaitPanelHost() { CloseWaitPanel(); }

void WaitPanelHost::SetPanelSize(int width, int height) {
  width_ = width;
  height_ = height;
}

QRect WaitPanelHost::CentredRect() const {
  // An 800 x 600 view and a 600 x 300 panel give (100, 150) in view coordinates, which are then
  // mapped into the panel's parent.
  const QPoint topLeft((view_->width() - width_) / 2, (view_->height() - height_) / 2);
  QWidget* parent = panel_ ? panel_->parentWidget() : view_->window();
  return QRect(view_->mapTo(parent, topLeft), QSize(width_, height_));
}

void WaitPanelHost::ShowWaitPanel(int mode, const std::string& configFile, const std::string& text,
                                  const std::string& query) {
  if (panel_) return;
  panel_ = new FirstGG(view_->window(), mode, text);
  panel_->setGeometry(CentredRect());
  panel_->show();
  panel_->raise();
  if (auto* control = panel_->Control()) {
    control->InitSys(adctl::kHostIdentifier, configFile, query, "");
  }
}

void WaitPanelHost::SetWaitProgress(int value, const std::string& text) {
  if (panel_) panel_->ShowProgress(value, text);
}

void WaitPanelHost::CloseWaitPanel() {
  delete panel_.data();
  panel_ = nullptr;
}

void WaitPanelHost::CentreWaitPanel() {
  if (panel_) panel_->setGeometry(CentredRect());
}

void WaitPanelHost::BeginWaiting(const std::string& configFile, const std::string& query,
                                 bool offerReturn) {
  // Any old panel is closed first, because ShowWaitPanel does nothing while one exists.
  CloseWaitPanel();
  ShowWaitPanel(FirstGG::kWaiting, configFile, "", query);
  if (panel_) panel_->OfferReturn(offerReturn);
  view_->setEnabled(false);
}

void WaitPanelHost::OnDocumentReady() {
  // Enabling comes before setFocus, because a disabled widget does not take focus.
  view_->setEnabled(true);
  CloseWaitPanel();
  view_->setFocus();
}

bool WaitPanelHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
    CentreWaitPanel();
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace pagrin
