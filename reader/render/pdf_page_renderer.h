// One PDF page file of a document pack, rendered through poppler: opens the file, reports
// page sizes and draws slices of a page as 24-bit images. All renderers share poppler's
// process-wide parameters (platform/pdf2/poppler_globals.h). Callers serialise opens and
// renders of all PDF engines with their PDF lock; destruction needs no lock.
#pragma once

#include <QRect>
#include <string>

#include "platform/pdf2/pdf_raster.h"
#include "reader/render/dib_image.h"

namespace pagrin {

class PdfPageRenderer {
 public:
  PdfPageRenderer();
  ~PdfPageRenderer();
  PdfPageRenderer(const PdfPageRenderer&) = delete;
  PdfPageRenderer& operator=(const PdfPageRenderer&) = delete;

  // Opens the page file (the reader passes two empty passwords). False when poppler
  // cannot use it.
  bool Open(const std::string& path, const std::string& ownerPassword,
            const std::string& userPassword);

  // The number of pages; -1 until a file is open.
  int PageCount() const;

  // The page's size (pages numbered from 1) in points as it is drawn: its crop box, turned
  // with the page. 0 for a page that does not exist or has an empty box.
  double PageWidth(int page) const;
  double PageHeight(int page) const;

  // The slice (x, y, width, height) of the page drawn at horizontal and vertical
  // percentages (100 gives 72 dots per inch, one pixel per point), turned by `rotation`
  // degrees beyond the page's own turn: a 24-bit image of the slice's size. Null when
  // nothing can be drawn.
  DibImage RenderSlice(int page, int rotation, double horizontalPercent, double verticalPercent,
                       int x, int y, int width, int height);

  // The rectangle `visible` of the page drawn to measure fullWidth x fullHeight pixels: a
  // 24-bit image of the rectangle's size. Null when the page cannot be drawn (no such page,
  // an empty box, a full size below 1, an empty rectangle).
  DibImage DrawArea(int page, int fullWidth, int fullHeight, const QRect& visible);
  // DrawArea, with a plain white image of the rectangle's size in place of a null one. Null
  // only for an empty rectangle.
  DibImage RenderArea(int page, int fullWidth, int fullHeight, const QRect& visible);

  const std::string& path() const { return path_; }

 private:
  pdf2::PdfRasterDocument document_;
  std::string path_;
};

}  // namespace pagrin
