/*
 * Adapts the codec to the reader's calls: a header-only read for the size, a bottom-up decode
 * whose buffer the caller takes over, a Qt load of the bitmap before encoding, and drawing through
 * a QImage over the decoded rows.
 */
#include "platform/jpeg/jpeg_files.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include "platform/jpeg/jpeg_codec.h"

namespace jpeg {

bool ReadJPGFileInfo(const std::string& path, int& width, int& height) {
  return ReadJpegSize(path, width, height);
}

unsigned char* ReadJPG_BYTE(const std::string& path, int& width, int& height,
                            std::size_t& imageSize, std::size_t& byteCount) {
  // Cleared first so that a failed decode leaves zero sizes behind.
  width = height = 0;
  imageSize = byteCount = 0;
  DecodedJpeg picture;
  if (!DecodeJpegFile(path, RowOrder::kBottomUp, picture)) return nullptr;
  width = picture.width;
  height = picture.height;
  imageSize = byteCount = picture.size;
  // The array came from new[], which is why DeleteJPG_BYTE frees it with delete[].
  return picture.pixels.release();
}

void DeleteJPG_BYTE(unsigned char* buffer) { delete[] buffer; }

bool BmpToJpg(const std::string& sourcePath, const std::string& destinationPath, int quality,
              const std::function<bool()>& stop) {
  QImage bitmap;
  if (!bitmap.load(QString::fromStdString(sourcePath), "BMP")) return false;
  if (stop && stop()) return false;
  return EncodeJpegFile(bitmap, destinationPath, quality, stop);
}

bool DrawJPGFileToDC(const std::string& path, QPainter& painter) {
  if (!painter.isActive()) return false;
  DecodedJpeg picture;
  if (!DecodeJpegFile(path, RowOrder::kTopDown, picture)) return false;
  // The QImage reads picture's buffer in place without copying, so picture must outlive it until
  // drawImage is done.
  const QImage image(picture.pixels.get(), picture.width, picture.height,
                     static_cast<qsizetype>(picture.stride), QImage::Format_BGR888);
  if (image.isNull()) return false;
  painter.drawImage(QPoint(0, 0), image);
  return true;
}

}  // namespace jpeg
