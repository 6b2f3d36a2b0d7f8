#include "platform/win/folder_dialog.h"

#include <QFileDialog>

namespace win {

std::string BrowseForFolder(const std::string& prompt, QWidget* owner) {
  QFileDialog dialog(owner, QString::fromStdString(prompt));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? std::string() : chosen.front().toStdString();
}

}  // namespace win
