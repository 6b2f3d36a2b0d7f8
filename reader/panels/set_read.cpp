/*
 * Both control events store the first two reported texts and post kSysSettingsClosed with
 * parameter 34 to the notify window. Only acceptance first shows a modal information message.
 */
#include "reader/panels/set_read.h"

#include "platform/win/message_box.h"
#include "reader/panels/sys_command.h"
#include "reader/texts/reader_texts.h"

namespace pagrin {

CSetRead::CSetRead(QWidget* parent) : AdControlPanel(parent, Qt::Dialog) {
  setObjectName(QStringLiteral("settingsPanel"));
  setWindowTitle(QStringLiteral("阅读设置"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(kWidth, kHeight);
  AdviseEvents(this);
}

void CSetRead::OnSetOK(const std::string& first, const std::string& second, const std::string&,
                       const std::string&) {
  first_ = first;
  second_ = second;
  win::ShowMessage({kAppTitle, "提示：本次修改设置，需要在下次启动阅读器时才能生效！",
                    win::MessageButtons::kOk, win::MessageIcon::kInformation},
                   this);
  // The command is posted, not sent, so the window reacts after the control's handler returns. A
  // null or deleted notify window gets nothing.
  PostSysCommand(notify_, kSysSettingsClosed, kSettingsPanelParameter);
}

void CSetRead::OnSetCancel(const std::string& first, const std::string& second, const std::string&,
                           const std::string&) {
  first_ = first;
  second_ = second;
  PostSysCommand(notify_, kSysSettingsClosed, kSettingsPanelParameter);
}

}  // namespace pagrin
