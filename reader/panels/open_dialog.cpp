/*
 * Runs a modal, non-native Qt file dialog that accepts one existing file, with Chinese column
 * headers and the caller's filter.
 */
#include "reader/panels/open_dialog.h"

#include <QFileDialog>

#include "platform/win/file_columns.h"

namespace pagrin {

std::string ChooseDocumentFile(QWidget* parent, const char* filter, const std::string& folder) {
  QFileDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("openDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  win::UseChineseFileColumns(dialog);
  dialog.setNameFilter(QString::fromUtf8(filter));
  dialog.setDefaultSuffix(QStringLiteral("KXW"));
  if (!folder.empty()) dialog.setDirectory(QString::fromStdString(folder));
  // A cancelled dialog, or one with no selection, gives an empty path.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace pagrin
