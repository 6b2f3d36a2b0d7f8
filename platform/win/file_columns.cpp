#include "platform/win/file_columns.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

namespace win {
namespace {

// The columns of the dialog's file system model.
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

QLocale Chinese() { return QLocale(QLocale::Chinese, QLocale::China); }

QString FileType(const QFileInfo& info) {
  if (info.isDir()) return QCoreApplication::translate("QFileDialog", "Folder");
  if (info.suffix().isEmpty()) return QCoreApplication::translate("QFileDialog", "File");
  return QCoreApplication::translate("QFileDialog", "%1 File").arg(info.suffix());
}

// Widens the file list's type and date columns to their Chinese texts: Qt sizes them for
// its English ones, which cut the date off.
void FitChineseColumns(QFileDialog& dialog) {
  auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!list) return;
  const QFontMetrics metrics(list->font());
  // The widest date and type that the list shows, and room for the cell's margins.
  const QString date =
      Chinese().toString(QDateTime(QDate(2088, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
  const QString type = QCoreApplication::translate("QFileDialog", "%1 File").arg("KXW");
  const int room = 4 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 16;
  QHeaderView* header = list->header();
  header->resizeSection(kTypeColumn, std::max(header->sectionSize(kTypeColumn),
                                              metrics.horizontalAdvance(type) + room));
  header->resizeSection(kDateColumn, std::max(header->sectionSize(kDateColumn),
                                              metrics.horizontalAdvance(date) + room));
}

}  // namespace

QVariant ChineseFileColumns::data(const QModelIndex& index, int role) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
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
  dialog.setProxyModel(new ChineseFileColumns(&dialog));
  FitChineseColumns(dialog);
}

}  // namespace win
