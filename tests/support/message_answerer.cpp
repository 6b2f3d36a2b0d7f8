#include "tests/support/message_answerer.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <mutex>
#include <utility>

namespace win::test {
namespace {

std::mutex answererMutex;
MessageAnswerer& Answerer() {
  static MessageAnswerer answerer;
  return answerer;
}

// The message that a box shows.
Message ShownMessage(const QMessageBox& box) {
  Message message{box.windowTitle().toStdString(), box.text().toStdString()};
  const QMessageBox::StandardButtons buttons = box.standardButtons();
  if (buttons.testFlag(QMessageBox::Yes))
    message.buttons = buttons.testFlag(QMessageBox::Cancel) ? MessageButtons::kYesNoCancel
                      : box.defaultButton() == box.button(QMessageBox::No)
                          ? MessageButtons::kYesNoDefaultNo
                          : MessageButtons::kYesNo;
  else if (buttons.testFlag(QMessageBox::Cancel))
    message.buttons = MessageButtons::kOkCancel;
  switch (box.icon()) {
    case QMessageBox::Information:
      message.icon = MessageIcon::kInformation;
      break;
    case QMessageBox::Warning:
      message.icon = MessageIcon::kWarning;
      break;
    case QMessageBox::Critical:
      message.icon = MessageIcon::kError;
      break;
    case QMessageBox::Question:
      message.icon = MessageIcon::kQuestion;
      break;
    case QMessageBox::NoIcon:
      break;
  }
  return message;
}

QMessageBox::StandardButton ButtonOf(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::kCancel:
      return QMessageBox::Cancel;
    case MessageAnswer::kYes:
      return QMessageBox::Yes;
    case MessageAnswer::kNo:
      return QMessageBox::No;
    case MessageAnswer::kOk:
      break;
  }
  return QMessageBox::Ok;
}

// Presses the answer's button of a box once it shows.
class BoxWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (event->type() == QEvent::Show && box) {
      // Once the box's own loop runs, as a user's press comes.
      QTimer::singleShot(0, box, [box = QPointer<QMessageBox>(box)] {
        MessageAnswerer answerer;
        {
          std::lock_guard lock(answererMutex);
          answerer = Answerer();
        }
        if (!box || !box->isVisible() || !answerer) return;
        const QMessageBox::StandardButton button = ButtonOf(answerer(ShownMessage(*box)));
        if (QAbstractButton* shown = box->button(button))
          shown->click();
        else
          box->done(button);  // an answer that the box does not offer, as the test chose it
      });
    }
    return false;
  }
};

// Watches every application of the program from its start (also one without widgets, which
// shows no boxes).
void WatchBoxes() {
  static BoxWatch watch;
  QCoreApplication::instance()->installEventFilter(&watch);
}
Q_COREAPP_STARTUP_FUNCTION(WatchBoxes)

}  // namespace

void SetMessageAnswerer(MessageAnswerer answerer) {
  std::lock_guard lock(answererMutex);
  Answerer() = std::move(answerer);
}

}  // namespace win::test
