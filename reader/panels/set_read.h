// The reading-settings panel: the advertising control in its settings mode. When the
// control reports the settings accepted (event 15, after telling the user that they take
// effect at the next start) or left unchanged (event 14), the panel keeps the first two
// texts and posts kSysSettingsClosed to the window to notify (the status strip).
#pragma once

#include <QObject>
#include <QPointer>
#include <string>

#include "platform/adctl/adctl_interface.h"
#include "reader/panels/ad_control_panel.h"

namespace pagrin {

class CSetRead : public AdControlPanel, private _DKXFFirstGG_OCXEvents {
 public:
  static constexpr int kWidth = 420;
  static constexpr int kHeight = 300;

  // A modeless window over `parent`'s window, titled "阅读设置".
  explicit CSetRead(QWidget* parent);

  void SetNotifyWindow(QObject* window) { notify_ = window; }

  // The texts of the last event 15 or 14 (empty before).
  const std::string& FirstText() const { return first_; }
  const std::string& SecondText() const { return second_; }

 private:
  void OnSetOK(const std::string& first, const std::string& second, const std::string&,
               const std::string&) override;
  void OnSetCancel(const std::string& first, const std::string& second, const std::string&,
                   const std::string&) override;

  QPointer<QObject> notify_;
  std::string first_;
  std::string second_;
};

}  // namespace pagrin
