// The reader's bitmap file: a standard Windows bitmap of 24 bits a pixel, rows from the
// bottom, no compression, no colour table (the display is a true-colour one).
#pragma once

#include <QImage>
#include <string>

namespace pagrin {

// Writes the image into a new file at `path`, replacing what was there. False for a null
// image or when the file cannot be written (a partly written file is removed).
bool WriteBitmapFile(const QImage& image, const std::string& path);

}  // namespace pagrin
