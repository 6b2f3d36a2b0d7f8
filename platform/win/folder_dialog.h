// The shell's folder picker (a modal dialog that lists folders only), the open and the save
// dialogs, all Qt's own dialogs in Chinese (file_columns.h).
#pragma once

#include <string>

class QWidget;

namespace win {

// Asks for a folder with `prompt` (over `owner` when given), starting in `startFolder`, or in
// the user's home folder when that is empty or missing; the chosen folder's path, or an
// empty text when cancelled.
std::string BrowseForFolder(const std::string& prompt, QWidget* owner = nullptr,
                            const std::string& startFolder = {});

// Asks for an existing file to open, over `owner`, starting in `startFolder` (the home folder
// when that is empty or missing), with `filter` in Qt's form; the chosen path, or an empty text.
std::string ChooseFileToOpen(QWidget* owner, const std::string& startFolder,
                             const std::string& filter);

// Asks for a file to save, over `owner`, starting at `startPath` (a folder with a proposed
// name), with `filter` in Qt's form ("name (*.KXW);;..."); the chosen path, or an empty text.
std::string ChooseFileToSave(QWidget* owner, const std::string& startPath,
                             const std::string& filter);

// The folder a file or folder dialog starts in: `folder` when it exists, else the home folder.
std::string StartFolder(const std::string& folder);

}  // namespace win
