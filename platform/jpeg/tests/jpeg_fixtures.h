// JPEG files of every kind the reader meets, written at test time through libjpeg.
#pragma once

#include <QColor>
#include <QImage>
#include <string>

namespace jpeg::test {

// A picture of four quarters: top left red, top right green, bottom left blue, bottom
// right white.
QImage QuarterPicture(int width, int height);
inline const QColor kQuarterColours[4] = {Qt::red, Qt::green, Qt::blue, Qt::white};

enum class JpegKind { kGray, kColour, kCmyk, kProgressive };

// The picture as a JPEG file of the kind: gray stores its gray values; CMYK stores the
// ink inverted with Adobe's marker, as Adobe's programs write it.
std::string EncodeTestJpeg(const QImage& picture, JpegKind kind);

// The JPEG file with the picture size its frame header declares changed: the data stays
// that of the original picture (as in a damaged or hostile file).
std::string WithDeclaredSize(std::string jpeg, int width, int height);

// The progressive JPEG file with its first scan repeated `times` more times before its end,
// as in a hostile file (reading each scan visits every block of the picture).
std::string WithRepeatedFirstScan(const std::string& jpeg, int times);

}  // namespace jpeg::test
