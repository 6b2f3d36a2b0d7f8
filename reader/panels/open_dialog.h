// The reader's open dialog (the open shortcut and the tool bar's open button): Qt's own file
// dialog with the pack filter, in Chinese like the rest of the interface (its file list through
// win::ChineseFileColumns).
#pragma once

#include <string>

class QWidget;

namespace pagrin {

// Shows the dialog with the name filter (Qt's form, UTF-8), in `folder` when it is not empty
// (the download folder); the file chosen, or empty.
std::string ChooseDocumentFile(QWidget* parent, const char* filter, const std::string& folder);

}  // namespace pagrin
