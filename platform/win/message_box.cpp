#include "platform/win/message_box.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QString>

#include <cstdint>

#include "platform/win/message_log.h"
#include "platform/win/window.h"

namespace win {
namespace {

// The buttons, with their ids as WM_COMMAND names them and their captions in the user's
// language, as the system's own message boxes have them.
struct BoxButton {
  QMessageBox::StandardButton button;
  std::uint64_t id;
  const char* caption;
};
constexpr BoxButton kBoxButtons[] = {{QMessageBox::Ok, kIdOk, "确定"},
                                     {QMessageBox::Cancel, kIdCancel, "取消"},
                                     {QMessageBox::Yes, kIdYes, "是"},
                                     {QMessageBox::No, kIdNo, "否"}};

void Trace(const Message& message) {
  std::string text;
  for (char c : message.text) {
    if (c == '\n') {
      text += "\\n";
    } else if (c != '\r') {
      text.push_back(c);
    }
  }
  qCDebug(lcMessages).noquote() << QString::fromStdString(message.title + '\t' + text);
}

// A button's id clicks it; WM_CLOSE closes the box as its escape does (a box without an escape
// button stays).
std::int64_t Answer(QMessageBox& box, const WindowMessage& message) {
  if (message.message == kMsgClose) {
    box.close();
    return 0;
  }
  if (message.message != kMsgCommand) return 0;
  for (const BoxButton& known : kBoxButtons) {
    QAbstractButton* shown = box.button(known.button);
    if (known.id == message.wParam && shown) {
      shown->click();
      return 1;
    }
  }
  return 0;
}

MessageAnswer ShowOnScreen(const Message& message, QWidget* parent) {
  QMessageBox box(parent);
  // A message must be seen: above every window, also those that stay on top.
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.setWindowTitle(QString::fromStdString(message.title));
  // Messages carry outside text (a guide's title, a site, a file name): shown as written, never
  // as markup that could hide or restyle the rest of the question.
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(message.text));
  switch (message.icon) {
    case MessageIcon::kInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case MessageIcon::kWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case MessageIcon::kError:
      box.setIcon(QMessageBox::Critical);
      break;
    case MessageIcon::kQuestion:
      box.setIcon(QMessageBox::Question);
      break;
    case MessageIcon::kNone:
      break;
  }
  QMessageBox::StandardButtons buttons;
  switch (message.buttons) {
    case MessageButtons::kOk:
      buttons = QMessageBox::Ok;
      break;
    case MessageButtons::kOkCancel:
      buttons = QMessageBox::Ok | QMessageBox::Cancel;
      break;
    case MessageButtons::kYesNo:
      buttons = QMessageBox::Yes | QMessageBox::No;
      break;
    case MessageButtons::kYesNoCancel:
      buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      break;
  }
  box.setStandardButtons(buttons);
  for (const BoxButton& known : kBoxButtons)
    if (QAbstractButton* shown = box.button(known.button))
      shown->setText(QString::fromUtf8(known.caption));
  // While it shows, other programs of the user find the box by its caption and answer it.
  Window window(kMessageBoxClass, message.title);
  window.SetMessageHandler([&box](const WindowMessage& sent) { return Answer(box, sent); });
  switch (box.exec()) {
    case QMessageBox::Cancel:
      return MessageAnswer::kCancel;
    case QMessageBox::Yes:
      return MessageAnswer::kYes;
    case QMessageBox::No:
      return MessageAnswer::kNo;
    default:
      return MessageAnswer::kOk;
  }
}

}  // namespace

MessageAnswer ShowMessage(const Message& message, QWidget* parent) {
  Trace(message);
  return ShowOnScreen(message, parent);
}

}  // namespace win
