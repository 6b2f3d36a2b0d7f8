// The file list of Qt's own file and folder dialogs as the programs show it, in Chinese like
// the rest of the interface: Qt words the type and date columns in the system's locale (the
// type "Folder", dates as "14 Dec 2026"); here the type is Qt's Chinese text ("文件夹",
// "KXW 文件") and the date has the Chinese form ("2026/12/14 13:05").
#pragma once

#include <QIdentityProxyModel>

class QFileDialog;

namespace win {

// The dialog's file system model with its type and date columns in Chinese.
class ChineseFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override;
};

// Shows `dialog`'s file list through ChineseFileColumns; for a dialog of Qt's own widgets
// (DontUseNativeDialog).
void UseChineseFileColumns(QFileDialog& dialog);

}  // namespace win
