/*
 * Gives Qt's widget file dialogs Chinese type and date columns: ChineseFileColumns sits between
 * the dialog's QFileSystemModel and its views and rewrites only the display text of those two
 * columns from each entry's file info. UseChineseFileColumns installs it, sets the dialog's locale
 * and sizes the size, type and date columns to their contents.
 */
#include "platform/win/file_columns.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>

namespace win {
namespace {

// The columns of the dialog's file system model.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

QLocale Chinese() { return QLocale(QLocale::Chinese, QLocale::China); }

QString FileType(const QFileInfo& info) {
  // Looked up in Qt's own "QFileDialog" context, so the words come from Qt's translation and stay
  // English when none is loaded.
  if (info.isDir()) return QCoreApplication::translate("QFileDialog", "Folder");
  if (info.suffix().isEmpty()) return QCoreApplication::translate("QFileDialog", "File");
  // The suffix is used as it stands: "a.kxw" gives "%1 File" filled with "kxw".
  return QCoreApplication::translate("QFileDialog", "%1 File").arg(info.suffix());
}

}  // namespace

QVariant ChineseFileColumns::data(const QModelIndex& index, int role) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  // Any other source model, role or column passes through unchanged, so names, sizes, icons and
  // sorting stay Qt's.
  if (!files || role != Qt::DisplayRole ||
      (index.column() != kTypeColumn && index.column() != kDateColumn)) {
    return QIdentityProxyModel::data(index, role);
  }
  const QFileInfo info = files->fileInfo(mapToSource(index));
  if (index.column() == kTypeColumn) return FileType(info);
  return Chinese().toString(info.lastModified(), QLocale::ShortFormat);
}

void UseChineseFileColumns(QFileDialog& dialog) {
  dialog.setLocale(Chinese());
  // The proxy is a child of the dialog and goes with it.
  dialog.setProxyModel(new ChineseFileColumns(&dialog));
  // The list's size, type and date columns take the width of their texts.
  if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    for (int column : {kSizeColumn, kTypeColumn, kDateColumn})
      list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
}

}  // namespace win
