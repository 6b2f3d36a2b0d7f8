// The clipping panel: the advertising control in its clipping mode, shown while a clip is
// being finished. The panel keeps the texts of the control's events and posts the private
// commands to the window to notify (the reading view):
//   event 10 (done)       -> the four texts, kSysClipDone
//   event 12 (cancelled)  -> the four texts, kSysClipCancelled
//   event 4 (repeat flag) -> the first text as the repeat flag, kSysClipRepeatFlag
//   event 13 (picture)    -> kSysClipPictureRequest (the view answers with StartCutCheckToFile)
// Enter closes the panel. A panel that the user closes before the control reported done or
// cancelled posts kSysClipCancelled, so that the view never stays disabled.
#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <string>

#include "platform/adctl/adctl_interface.h"
#include "reader/panels/ad_control_panel.h"

namespace pagrin {

class CCutDialog : public AdControlPanel, private _DKXFFirstGG_OCXEvents {
 public:
  static constexpr int kWidth = 460;
  static constexpr int kHeight = 340;

  // A modeless window over `view`'s window, titled "裁剪区域内容"; not shown yet.
  explicit CCutDialog(QWidget* view);
  ~CCutDialog() override;

  void SetNotifyWindow(QObject* window) { notify_ = window; }

  // Shows the panel centred over the view and starts the control's clipping mode with the
  // CutConfig file, the clip's description, its point list and the preview picture's file
  // (empty: none).
  void Start(const std::string& cutConfig, const std::string& description,
             const std::string& pointList, const std::string& previewFile = {});

  // The texts of the last event 10 or 12 (empty before), and the repeat flag ("1" until
  // the control reports another).
  const std::array<std::string, 4>& EventTexts() const { return texts_; }
  const std::string& RepeatFlag() const { return repeat_; }

  // The view's own close of the panel (after done or cancelled, or when another document
  // starts loading): the panel goes without posting anything.
  void Dismiss();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void OnBak1(const std::string& flag, const std::string&, const std::string&,
              const std::string&) override;
  void OnCut(const std::string& caption, const std::string& region, const std::string& file,
             const std::string& options) override;
  void OnCancel(const std::string& a, const std::string& b, const std::string& c,
                const std::string& d) override;
  bool OnStartCutCheck(const std::string&, const std::string&, std::string*, std::string*) override;
  void Post(int code);

  QWidget* view_;
  QPointer<QObject> notify_;
  std::array<std::string, 4> texts_;
  std::string repeat_ = "1";
  bool ended_ = false;  // done or cancelled was posted
};

}  // namespace pagrin
