// Where a clipped picture is saved. The clipping panel's control names a file, but that
// name is outside input: only its last component is used, made a safe file name ending in
// ".bmp", inside the reader's own clip folder. Nothing is written anywhere else.
#pragma once

#include <QImage>
#include <string>

namespace pagrin {

// The clip folder: "Clip" in the reader's folder, the folder of its settings file
// (SetRead.ini).
std::string ClipFolder(const std::string& settingsFile);

// The file name for the path the control asked for ("\" or "/" separated): its last
// component without characters that are unsafe in a file name, without leading dots or
// surrounding blanks, at most 120 bytes (UTF-8, cut on a character boundary), ending in
// ".bmp" (added when it ends otherwise); "Cut.bmp" when nothing usable is left.
std::string ClipFileName(const std::string& requestedPath);

// Writes the picture as a bitmap file into `folder` (created when missing) under
// ClipFileName(requestedPath), replacing a file of that name; a symbolic link of that name
// is replaced, never followed. The path written, or empty when nothing was written.
std::string SaveClipPicture(const QImage& picture, const std::string& folder,
                            const std::string& requestedPath);

}  // namespace pagrin
