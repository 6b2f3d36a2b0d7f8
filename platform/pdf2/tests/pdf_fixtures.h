// PDF files written at test time, reference renders by pdftoppm (poppler-utils) and image
// comparison, for the tests of both PDF renderers.
#pragma once

#include <QImage>
#include <QRect>
#include <filesystem>
#include <string>
#include <vector>

namespace pdf2::test {

struct PdfPage {
  std::string mediaBox = "[0 0 300 400]";
  std::string cropBox;  // none when empty
  int rotate = 0;       // none when 0
  std::string fonts = "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  std::string content;
  // Form XObjects named /X0, /X1, ... in the page's resources; each form may draw the forms
  // before it (by the same names) and the page any of them.
  std::vector<std::string> forms;
};

// A complete PDF file holding the pages (a file without pages for an empty list).
std::string MakePdf(const std::vector<PdfPage>& pages);

// A 300 x 400 point page of shapes that no turn or mirror maps onto itself: a red block at
// the bottom left, a blue one at the top right, a green triangle, a diagonal line and the
// word "Pagrin" in Helvetica.
PdfPage ShapesPage();

// An A4 page of 50 lines of text in Helvetica with shapes; with `chinese`, also Chinese
// text in fonts that are not embedded (as ChinesePage).
PdfPage TextPage(bool chinese);

// A 300 x 400 point page of forms drawing forms: each of `levels` forms draws the one
// below it `fanOut` times, the lowest fills a rectangle, so the page fills fanOut^levels
// rectangles from a file of a few kilobytes (a drawing that takes minutes).
PdfPage FormsDrawingFormsPage(int levels, int fanOut);

// A complete PDF file of the objects given, object n at index n - 1; object 1 must be the
// catalog. StreamObject makes a stream object of the dictionary entries and the data.
std::string MakePdfFromObjects(const std::vector<std::string>& objects);
std::string StreamObject(const std::string& entries, const std::string& data);

// One-page files of 300 x 400 points written to take a PDF engine far longer than any real
// page, each by another construction: a tiling pattern of a 0.05 point step, a function
// shading of a PostScript function of 20,000 operations, one path of 400,000 segments, a
// stroke of 0.01 point dashes, an image of 40,000 x 40,000 pixels, forms drawing forms.
struct HostilePdf {
  const char* name;
  std::string bytes;
};
std::vector<HostilePdf> HostilePdfs();

// Where ChinesePage draws its four characters, in points from the bottom-left corner of
// its 300 x 120 point page: each in a 48 x 48 square.
struct GlyphSquare {
  double x;
  double y;
};
inline constexpr GlyphSquare kChineseGlyphs[4] = {{20, 40}, {80, 40}, {160, 40}, {220, 40}};

// A 300 x 120 point page with "中文" twice, in fonts that are not embedded: first through
// a CID font named SimSun (Adobe-GB1, encoding UniGB-UCS2-H), which no display font is
// registered under, then through a CID font named 宋体 in GBK bytes (encoding GBK-EUC-H),
// which is; both come out in the Song face.
PdfPage ChinesePage();

// The slice (x, y, width, height) of the page (from 1) rendered by pdftoppm at the
// resolutions, from the crop box, with Chinese fonts that the file does not carry drawn in
// the Song face (AR PL UMing) as the reader draws them. Null when pdftoppm fails.
QImage RenderWithPdftoppm(const std::filesystem::path& pdf, int page, double xDpi, double yDpi,
                          const QRect& slice, const std::filesystem::path& workFolder);

struct ImageDifference {
  int largest = 0;         // largest difference of one colour channel
  double mean = 0.0;       // mean difference over all channels
  double fractionOff = 0;  // share of pixels where a channel differs by more than 48
};

// Pixel-by-pixel comparison; images of different sizes differ completely.
ImageDifference CompareImages(const QImage& a, const QImage& b);

// The number of pixels of the rectangle (clipped to the image) whose gray is below 128.
int CountDarkPixels(const QImage& image, const QRect& rect);

// The rectangle of pixels that a square of points covers on a page of the given height in
// points, drawn at `scale` pixels a point (no turn).
QRect PointsToPixels(double x, double y, double size, double pageHeight, double scale);

}  // namespace pdf2::test
