// The shell's folder picker: a modal dialog that lists folders only.
#pragma once

#include <string>

class QWidget;

namespace win {

// Asks for a folder with `prompt` (over `owner` when given), starting in `startFolder`, or in
// the user's home folder when that is empty or missing; the chosen folder's path, or an
// empty text when cancelled.
std::string BrowseForFolder(const std::string& prompt, QWidget* owner = nullptr,
                            const std::string& startFolder = {});

// The folder a file or folder dialog starts in: `folder` when it exists, else the home folder.
std::string StartFolder(const std::string& folder);

}  // namespace win
