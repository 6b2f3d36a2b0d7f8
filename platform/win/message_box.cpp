#include "platform/win/message_box.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QString>

#include <algorithm>
#include <cstdint>

#include "common/text_ops.h"
#include "platform/win/message_log.h"
#include "platform/win/window.h"

namespace win {
namespace {

// The buttons, with the answers they give, their ids as WM_COMMAND names them and their
// captions in the user's language, as the system's own message boxes have them.
struct BoxButton {
  QMessageBox::StandardButton button;
  MessageAnswer answer;
  std::uint64_t id;
  const char* caption;
};
constexpr BoxButton kBoxButtons[] = {
    {QMessageBox::Ok, MessageAnswer::kOk, kIdOk, "确定"},
    {QMessageBox::Cancel, MessageAnswer::kCancel, kIdCancel, "取消"},
    {QMessageBox::Yes, MessageAnswer::kYes, kIdYes, "是"},
    {QMessageBox::No, MessageAnswer::kNo, kIdNo, "否"}};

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

// A text that would make the box taller than its screen (and push its buttons off it) scrolls
// inside a part of the screen's height, in the box's own place for its text.
void KeepOnScreen(QMessageBox& box, const QString& text) {
  const QScreen* screen = box.screen();
  auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (!screen || !label || !box.layout()) return;
  const QRect available = screen->availableGeometry();
  // The width the box gives a long text, and the height of the screen left to it beside the
  // title bar, the buttons and the margins.
  const int width = std::max(200, std::min(500, available.width() / 2));
  const int room = std::max(80, available.height() - 200);
  const QRect needed =
      QFontMetrics(box.font())
          .boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
  if (needed.height() <= room) return;
  auto* shown = new QLabel(text);
  shown->setTextFormat(Qt::PlainText);
  shown->setWordWrap(true);
  shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* area = new QScrollArea(&box);
  area->setWidget(shown);
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setFixedSize(width + area->verticalScrollBar()->sizeHint().width(), room);
  delete box.layout()->replaceWidget(label, area);
  label->setText(QString());
  label->hide();
}

MessageAnswer ShowOnScreen(const Message& message, QWidget* parent) {
  QMessageBox box(parent);
  // A message must be seen: above every window, also those that stay on top.
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.setWindowTitle(QString::fromStdString(message.title));
  // Messages carry outside text (a guide's title, a site, a file name): shown as written, never
  // as markup that could hide or restyle the rest of the question.
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(kxw::ShownLineEnds(message.text)));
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
    case MessageButtons::kYesNoDefaultNo:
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
  if (message.buttons == MessageButtons::kYesNoDefaultNo) box.setDefaultButton(QMessageBox::No);
  KeepOnScreen(box, box.text());
  // While it shows, other programs of the user find the box by its caption and answer it.
  Window window(kMessageBoxClass, message.title);
  window.SetMessageHandler([&box](const WindowMessage& sent) { return Answer(box, sent); });
  const int chosen = box.exec();
  for (const BoxButton& known : kBoxButtons)
    if (chosen == known.button) return known.answer;
  return MessageAnswer::kOk;
}

}  // namespace

MessageAnswer ShowMessage(const Message& message, QWidget* parent) {
  Trace(message);
  return ShowOnScreen(message, parent);
}

}  // namespace win
