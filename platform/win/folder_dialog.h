// The shell's folder picker: a modal dialog that lists folders only.
#pragma once

#include <string>

class QWidget;

namespace win {

// Asks for a folder with `prompt` (over `owner` when given); the chosen folder's path, or an
// empty text when cancelled.
std::string BrowseForFolder(const std::string& prompt, QWidget* owner = nullptr);

}  // namespace win
