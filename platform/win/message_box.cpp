#include "platform/win/message_box.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <utility>

namespace win {
namespace {

std::mutex answererMutex;
MessageAnswerer& Answerer() {
  static MessageAnswerer answerer;
  return answerer;
}

MessageAnswer FirstButton(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk:
    case MessageButtons::kOkCancel:
      return MessageAnswer::kOk;
    default:
      return MessageAnswer::kYes;
  }
}

void AppendToLog(const char* logPath, const Message& message) {
  std::string text;
  for (char c : message.text) {
    if (c == '\n') {
      text += "\\n";
    } else if (c != '\r') {
      text.push_back(c);
    }
  }
  std::ofstream(logPath, std::ios::app) << message.title << '\t' << text << '\n';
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
  // The buttons speak the user's language, as the system's own message boxes do.
  const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
      {QMessageBox::Ok, "确定"},
      {QMessageBox::Cancel, "取消"},
      {QMessageBox::Yes, "是"},
      {QMessageBox::No, "否"}};
  for (const auto& [button, caption] : captions)
    if (QAbstractButton* shown = box.button(button)) shown->setText(QString::fromUtf8(caption));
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
  MessageAnswerer answerer;
  {
    std::lock_guard lock(answererMutex);
    answerer = Answerer();
  }
  if (answerer) return answerer(message);
  if (const char* log = std::getenv("KXW_MESSAGE_LOG"); log && *log) {
    AppendToLog(log, message);
    return FirstButton(message.buttons);
  }
  return ShowOnScreen(message, parent);
}

bool MessagesAnsweredHeadless() {
  {
    std::lock_guard lock(answererMutex);
    if (Answerer()) return true;
  }
  const char* log = std::getenv("KXW_MESSAGE_LOG");
  return log && *log;
}

void SetMessageAnswerer(MessageAnswerer answerer) {
  std::lock_guard lock(answererMutex);
  Answerer() = std::move(answerer);
}

}  // namespace win
