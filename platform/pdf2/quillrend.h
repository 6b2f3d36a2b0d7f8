// The second PDF renderer of the reader: renders whole pages of a PDF file at a zoom
// percentage into a bitmap that the caller owns.
#pragma once

#include <QImage>
#include <memory>
#include <string>

namespace pdf2 {

class PdfRasterDocument;

class Cquillrend {
 public:
  Cquillrend();
  ~Cquillrend();
  Cquillrend(const Cquillrend&) = delete;
  Cquillrend& operator=(const Cquillrend&) = delete;

  // True when the file can be rendered. The flag is kept for callers that pass it; it
  // changes nothing.
  bool load(const std::string& path, bool flag);

  // The number of pages; 0 before a successful load.
  int pageCount() const;

  // The page's size as drawn, in points (pages numbered from 1): the height as `first`
  // and the width as `second`; 0 and 0 for a page that does not exist.
  void pageSize(int page, double& first, double& second) const;

  // The page drawn at the zoom (100 gives one pixel per point): a 24-bit image (bytes blue,
  // green, red) whose width and height are the drawn size times zoom / 100, rounded. Null
  // when the page does not exist or the zoom is not a positive number.
  QImage renderBitmap(int page, double zoomPercent);

 private:
  std::unique_ptr<PdfRasterDocument> document_;
  bool loaded_ = false;
};

}  // namespace pdf2
