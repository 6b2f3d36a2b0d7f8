/*
 * Hosts the clipping panel's control in a dialog and turns the control's events into system
 * commands posted to the view. Each handler stores what the session will read (the four texts or
 * the repeat flag) before it posts. ended_ keeps a later close from posting a second cancelling
 * command.
 */
#include "reader/clip/cut_dialog.h"

#include <QCloseEvent>
#include <QKeyEvent>

#include "reader/panels/sys_command.h"

namespace pagrin {

CCutDialog::CCutDialog(QWidget* view)
    : AdControlPanel(view ? view->window() : nullptr, Qt::Dialog), view_(view) {
  setObjectName(QStringLiteral("clipPanel"));
  setWindowTitle(QStringLiteral("裁剪区域内容"));
  // Closing deletes the panel, and the session's QPointer then reads null.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(kWidth, kHeight);
  AdviseEvents(this);
}

CCutDialog::~CCutDialog() = default;

void CCutDialog::Start(const std::string& cutConfig, const std::string& description,
                       const std::string& pointList, const std::string& previewFile) {
  if (view_) {
    const QPoint centre = view_->mapToGlobal(view_->rect().center());
    // The panel is centred on the view in global coordinates before it is shown.
    move(centre - QPoint(width() / 2, height() / 2));
  }
  show();
  raise();
  if (auto* control = Control())
    control->CutInitSys(adctl::kHostIdentifier, cutConfig, description, pointList, previewFile, "");
}

void CCutDialog::Dismiss() {
  ended_ = true;
  // The object is gone after this call, so callers must not touch it again.
  delete this;
}

void CCutDialog::Post(int code) { PostSysCommand(notify_, code, kClipPanelParameter); }

void CCutDialog::OnBak1(const std::string& flag, const std::string&, const std::string&,
                        const std::string&) {
  repeat_ = flag;
  Post(kSysClipRepeatFlag);
}

void CCutDialog::OnCut(const std::string& caption, const std::string& region,
                       const std::string& file, const std::string& options) {
  // The texts are stored before the post, so they are in place when the session handles the done
  // command.
  texts_ = {caption, region, file, options};
  ended_ = true;
  Post(kSysClipDone);
}

void CCutDialog::OnCancel(const std::string& a, const std::string& b, const std::string& c,
                          const std::string& d) {
  texts_ = {a, b, c, d};
  ended_ = true;
  Post(kSysClipCancelled);
}

bool CCutDialog::OnStartCutCheck(const std::string&, const std::string&, std::string*,
                                 std::string*) {
  // The output arguments are left untouched; the result is whether the post succeeded.
  return PostSysCommand(notify_, kSysClipPictureRequest, kClipPanelParameter);
}

void CCutDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Return or Enter closes the panel, which posts a cancel unless the control has already ended
    // it.
    close();
    return;
  }
  AdControlPanel::keyPressEvent(event);
}

void CCutDialog::closeEvent(QCloseEvent* event) {
  // Only the first end posts a command, so a close after done or cancel adds no second one.
  if (!ended_) {
    ended_ = true;
    Post(kSysClipCancelled);
  }
  AdControlPanel::closeEvent(event);
}

}  // namespace pagrin
