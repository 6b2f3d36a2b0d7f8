/*
 * Shows Qt's widget dialogs for choosing a folder, a file to open and a file to save, each modal,
 * with the Chinese columns of UseChineseFileColumns. Each returns the first selected path, or an
 * empty string when the dialog is cancelled or nothing is selected. StartFolder keeps the open and
 * folder dialogs from starting in a folder that does not exist.
 */
#include "platform/win/folder_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "platform/win/file_columns.h"

namespace win {

std::string StartFolder(const std::string& folder) {
  const QString path = QString::fromStdString(folder);
  // An empty path, or one that is not an existing folder such as "/gone", gives the home folder.
  if (!path.isEmpty() && QFileInfo(path).isDir()) return folder;
  return QDir::homePath().toStdString();
}

std::string BrowseForFolder(const std::string& prompt, QWidget* owner,
                            const std::string& startFolder) {
  QFileDialog dialog(owner, QString::fromStdString(prompt),
                     QString::fromStdString(StartFolder(startFolder)));
  dialog.setFileMode(QFileDialog::Directory);
  // DontUseNativeDialog is what lets UseChineseFileColumns find the dialog's model and list.
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  UseChineseFileColumns(dialog);
  // Centred on its owner's screen, its frame within it (Qt would centre it on the owner, which
  // may sit at the screen's edge).
  const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    // Polishing and sizing first make the size the one the dialog will show with, so the centring
    // below is exact.
    dialog.ensurePolished();
    dialog.adjustSize();
    QRect place(QPoint(), dialog.size());
    // Centred on the screen's available area; a screen whose frame cannot be placed within it is
    // left to Qt's default placement.
    place.moveCenter(screen->availableGeometry().center());
    dialog.move(place.topLeft());
  }
  // exec() blocks in its own event loop until the dialog closes.
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? std::string() : chosen.front().toStdString();
}

std::string ChooseFileToOpen(QWidget* owner, const std::string& startFolder,
                             const std::string& filter) {
  QFileDialog dialog(owner, {}, QString::fromStdString(StartFolder(startFolder)),
                     QString::fromStdString(filter));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  UseChineseFileColumns(dialog);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? std::string() : chosen.front().toStdString();
}

std::string ChooseFileToSave(QWidget* owner, const std::string& startPath,
                             const std::string& filter) {
  // The start path is used as given, without StartFolder, so it may carry a file name to propose.
  QFileDialog dialog(owner, {}, QString::fromStdString(startPath), QString::fromStdString(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  UseChineseFileColumns(dialog);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  return chosen.isEmpty() ? std::string() : chosen.front().toStdString();
}

}  // namespace win
