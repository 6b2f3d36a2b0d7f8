#include "platform/win/folder_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace win {

std::string StartFolder(const std::string& folder) {
  const QString path = QString::fromStdString(folder);
  if (!path.isEmpty() && QFileInfo(path).isDir()) return folder;
  return QDir::homePath().toStdString();
}

std::string BrowseForFolder(const std::string& prompt, QWidget* owner,
                            const std::string& startFolder) {
  QFileDialog dialog(owner, QString::fromStdString(prompt),
                     QString::fromStdString(StartFolder(startFolder)));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? std::string() : chosen.front().toStdString();
}

}  // namespace win
