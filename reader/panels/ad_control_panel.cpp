/*
 * Creates the control by its class id when the panel is built. If the control offers a window
 * interface, its window covers the whole panel and is resized with it. Events subscribed through
 * AdviseEvents keep the returned cookie, and the destructor unsubscribes with that cookie.
 */
#include "reader/panels/ad_control_panel.h"

#include "platform/adctl/adctl_interface.h"

namespace pagrin {

AdControlPanel::AdControlPanel(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), control_(com::CreateInstance(adctl::kControlClsid)) {
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(247, 243, 247));
  setPalette(colours);
  setAutoFillBackground(true);
  // If the control failed or has no window interface, controlWindow_ stays null and only the
  // filled background shows.
  if (auto* window = com::As<IControlWindow>(control_.get())) {
    controlWindow_ = window->CreateControlWindow(this);
    controlWindow_->setGeometry(rect());
  }
}

AdControlPanel::~AdControlPanel() {
  // A cookie of zero means no subscription was made, so there is nothing to undo.
  if (cookie_ != 0) {
    if (auto* control = Control()) control->Events().Unadvise(cookie_);
  }
}

_DKXFFirstGG_OCX* AdControlPanel::Control() const {
  return com::As<_DKXFFirstGG_OCX>(control_.get());
}

void AdControlPanel::AdviseEvents(_DKXFFirstGG_OCXEvents* sink) {
  if (auto* control = Control()) cookie_ = control->Events().Advise(sink);
}

void AdControlPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (controlWindow_) controlWindow_->setGeometry(rect());
}

}  // namespace pagrin
