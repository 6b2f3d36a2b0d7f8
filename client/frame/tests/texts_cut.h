// Screenshot checks of the client's windows: texts of labels, buttons, check boxes and radio
// buttons that their widget shows cut short, and cells of trees and grids that their column
// shows cut short (with "…").
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include <functional>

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

// The cells of the visible trees and grids under `window` (rows shown when scrolled to, of
// expanded nodes) whose column is narrower than their text with the cell's margins.
inline QStringList CellsCutShort(const QWidget& window) {
  QStringList cut;
  for (const QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
    const QAbstractItemModel* model = view->model();
    if (!view->isVisibleTo(&window) || !model) continue;
    const auto* tree = qobject_cast<const QTreeView*>(view);
    const auto* table = qobject_cast<const QTableView*>(view);
    if (!tree && !table) continue;
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QFontMetrics metrics(view->font());
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
      for (int r = 0; r < model->rowCount(parent) && r < 500; ++r) {
        for (int c = 0; c < model->columnCount(parent); ++c) {
          if ((tree && tree->isColumnHidden(c)) || (table && table->isColumnHidden(c))) continue;
          const QModelIndex index = model->index(r, c, parent);
          const QString text = index.data().toString();
          if (text.isEmpty()) continue;
          int need = metrics.horizontalAdvance(text) + 2 * margin;
          if (!index.data(Qt::DecorationRole).isNull()) need += view->iconSize().width() + margin;
          if (view->visualRect(index).width() < need) cut << text;
        }
        const QModelIndex first = model->index(r, 0, parent);
        if (tree && tree->isExpanded(first)) walk(first);
      }
    };
    walk(view->rootIndex());
  }
  return cut;
}

}  // namespace harrowen::test
