// Test help for the modal dialogs that Qt shows itself (message boxes, folder dialogs): the
// next one is handed to a function once it is up, and its visible texts can be read.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

namespace win::test {

// Hands the next modal dialog to `answer` once it is up; `answer` must close it.
inline void WithNextModalDialog(std::function<void(QDialog&)> answer) {
  QTimer::singleShot(20, [answer] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return WithNextModalDialog(answer);  // not up yet
    answer(*dialog);
  });
}

// The texts of the dialog's visible buttons and labels, as read: a button's keyboard letter
// ("是(&Y)") left out.
inline QStringList DialogTexts(const QWidget& dialog) {
  QStringList texts;
  for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
    if (button->isVisible() && !button->text().isEmpty())
      texts << QString(button->text()).remove(QRegularExpression(QStringLiteral(R"(\(&.\))")));
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    if (label->isVisible() && !label->text().isEmpty()) texts << label->text();
  return texts;
}

// Reads the texts of the next modal dialog into `texts` and cancels it.
inline void ReadNextModalDialog(QStringList& texts) {
  WithNextModalDialog([&texts](QDialog& dialog) {
    texts = DialogTexts(dialog);
    dialog.reject();
  });
}

}  // namespace win::test
