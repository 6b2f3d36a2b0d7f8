#include "reader/panels/open_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

namespace pagrin {
namespace {

// The columns of the dialog's file system model.
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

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
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  // The widest date and type that the list shows, and room for the cell's margins.
  const QString date =
      chinese.toString(QDateTime(QDate(2088, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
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
  return QLocale(QLocale::Chinese, QLocale::China)
      .toString(info.lastModified(), QLocale::ShortFormat);
}

std::string ChooseDocumentFile(QWidget* parent, const char* filter, const std::string& folder) {
  QFileDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("openDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setLocale(QLocale(QLocale::Chinese, QLocale::China));
  dialog.setProxyModel(new ChineseFileColumns(&dialog));
  dialog.setNameFilter(QString::fromUtf8(filter));
  dialog.setDefaultSuffix(QStringLiteral("KXW"));
  if (!folder.empty()) dialog.setDirectory(QString::fromStdString(folder));
  FitChineseColumns(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace pagrin
