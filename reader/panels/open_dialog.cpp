#include "reader/panels/open_dialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>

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

std::string ChooseDocumentFile(QWidget* parent, const char* filter) {
  QFileDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("openDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setLocale(QLocale(QLocale::Chinese, QLocale::China));
  dialog.setProxyModel(new ChineseFileColumns(&dialog));
  dialog.setNameFilter(QString::fromUtf8(filter));
  dialog.setDefaultSuffix(QStringLiteral("KXW"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace pagrin
