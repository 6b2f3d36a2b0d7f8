// The reader's open dialog (the open shortcut and the tool bar's open button): Qt's own file
// dialog with the pack filter, in Chinese like the rest of the interface. Qt's texts come
// from its Chinese catalogue; the file list's type and date columns, which Qt words in the
// system's locale, are worded here in the Chinese one.
#pragma once

#include <QIdentityProxyModel>
#include <string>

class QWidget;

namespace pagrin {

// Shows the dialog with the name filter (Qt's form, UTF-8), in `folder` when it is not empty
// (the download folder); the file chosen, or empty.
std::string ChooseDocumentFile(QWidget* parent, const char* filter, const std::string& folder);

// The dialog's file list as shown: the file system model with its type column ("文件夹",
// "KXW 文件") and its date column in the Chinese locale.
class ChineseFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override;
};

}  // namespace pagrin
