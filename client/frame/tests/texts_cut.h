// Screenshot checks of the client's windows: texts of labels, buttons, check boxes and radio
// buttons that their widget shows cut short.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

namespace harrowen::test {

// The visible texts under `window` whose widget is narrower (or, for a label, lower) than
// the text needs.
inline QStringList TextsCutShort(const QWidget& window) {
  QStringList cut;
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&window) || label->text().isEmpty() || !label->pixmap().isNull())
      continue;
    const QSize need = label->sizeHint();
    const bool fits = label->wordWrap()
                          ? label->height() >= label->heightForWidth(label->width())
                          : label->width() >= need.width() && label->height() >= need.height();
    if (!fits) cut << label->text();
  }
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(&window) || button->text().isEmpty()) continue;
    // A push button's own size hint asks for more than its text; check and radio buttons
    // need their mark beside the text.
    const int need =
        qobject_cast<const QPushButton*>(button)
            ? button->fontMetrics().horizontalAdvance(QString(button->text()).remove('&')) + 8
            : button->sizeHint().width();
    if (button->width() < need) cut << button->text();
  }
  return cut;
}

}  // namespace harrowen::test
