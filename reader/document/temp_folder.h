// The reader's temporary folder for render cache files: "FKXWTemp" inside the user's private
// temporary folder. It is emptied for every document and at the close command.
#pragma once

#include <string>

namespace pagrin {

// win::TempDir() + "/FKXWTemp", or empty (said once on the standard error) when the user
// has no private temporary folder.
std::string ReaderTempFolder();

// Makes `folder` a real folder of this user (mode 0700): whatever else stands at that path,
// a symbolic link included, is removed first. False when it cannot be made.
bool PrepareFolder(const std::string& folder);

// Deletes the files directly inside `folder`: sub-folders stay, symbolic links are removed
// as links. Nothing happens when the path is empty or is not itself a real folder (a link
// to a folder is not followed).
void EmptyFolder(const std::string& folder);

}  // namespace pagrin
