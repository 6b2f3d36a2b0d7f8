// A panel that hosts the advertising control (created by its class id) and keeps the
// control's window over its whole client area. The clipping, settings and top panels are
// such panels; without the control library a panel shows only its background.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "platform/com/com.h"

class _DKXFFirstGG_OCX;
class _DKXFFirstGG_OCXEvents;

namespace pagrin {

class AdControlPanel : public QWidget {
 public:
  AdControlPanel(QWidget* parent, Qt::WindowFlags flags);
  ~AdControlPanel() override;

  // The control, or null when it could not be created.
  _DKXFFirstGG_OCX* Control() const;
  // The control's window inside the panel, or null.
  QWidget* ControlWindow() const { return controlWindow_; }

 protected:
  // Receives the control's events from now on until the panel goes.
  void AdviseEvents(_DKXFFirstGG_OCXEvents* sink);
  void resizeEvent(QResizeEvent* event) override;

 private:
  com::Object control_;
  QPointer<QWidget> controlWindow_;
  std::uint32_t cookie_ = 0;
};

}  // namespace pagrin
