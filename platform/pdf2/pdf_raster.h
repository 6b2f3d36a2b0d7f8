// One PDF file opened with poppler and rasterised through its Splash device: 24-bit
// pixels (bytes blue, green, red), anti-aliased, on white paper. The base of both PDF
// renderers of the reader. Not for use from two threads at once.
#pragma once

#include <QImage>
#include <memory>
#include <string>

namespace pdf2 {

// A page's size as it is drawn, in points.
struct PageSize {
  double width = 0.0;
  double height = 0.0;
};

class PdfRasterDocument {
 public:
  PdfRasterDocument();  // joins poppler's shared parameters
  ~PdfRasterDocument();
  PdfRasterDocument(const PdfRasterDocument&) = delete;
  PdfRasterDocument& operator=(const PdfRasterDocument&) = delete;

  // Opens the file; empty passwords are not passed on. False when poppler cannot use it.
  bool Open(const std::string& path, const std::string& ownerPassword = "",
            const std::string& userPassword = "");

  // The number of pages; -1 until a file is open.
  int PageCount() const;

  // The page (numbered from 1) as it is drawn: its crop box, with width and height swapped
  // when the page is turned by 90 or 270 degrees. 0 x 0 for a page that does not exist.
  PageSize DrawnSize(int page) const;

  // Draws the slice (x, y, width, height) of the page, in pixels of the page drawn at the
  // resolutions (dots per inch; 72 gives one pixel per point), turned by `rotation`
  // degrees beyond the page's own turn. The result measures exactly width x height (24
  // bits, bytes blue, green, red), white where the page does not reach. Null when there is
  // no such page, the slice is empty or larger than kMaxSlicePixels, or a resolution is
  // not a positive number. Nothing bounds the drawing: a page can be made to draw for hours
  // or to take gigabytes, so the reader draws in a process of its own that it can end.
  QImage RenderSlice(int page, int rotation, double hDpi, double vDpi, int x, int y, int width,
                     int height);

  static constexpr long long kMaxSlicePixels = 1LL << 28;

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace pdf2
