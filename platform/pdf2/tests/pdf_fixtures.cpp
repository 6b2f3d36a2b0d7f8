/*
 * Writes PDF files as strings for the renderer tests, runs pdftoppm for reference images, and
 * compares or measures rendered images. MakePdfFromObjects alone numbers the objects and writes
 * the cross-reference table, trailer and startxref. OnePage and MakePdf lay out the catalog, page
 * tree, pages and forms as an object list and hand it to MakePdfFromObjects, so every reference
 * they write relies on object n sitting at index n - 1. HostilePdfs and the page builders only
 * produce content. RenderWithPdftoppm reuses fixed file names in the caller's work folder, so
 * calls that share a folder overwrite each other's files.
 */
#include "platform/pdf2/tests/pdf_fixtures.h"

#include <QProcess>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace pdf2::test {
namespace {

// Wraps a body as indirect object number n with generation 0, the form that the xref entries point
// at.
std::string Object(int number, const std::string& body) {
  return std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
}

// The /Length is the byte count of the data alone; the newline before endstream belongs to the
// keyword and is not counted.
std::string Stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Seventeen significant digits in 'g' format pass a resolution such as 45 or 62.5 to pdftoppm
// exactly, not cut to the default six digits.
QString Number(double value) { return QString::number(value, 'g', 17); }

}  // namespace

// Like Stream, with the caller's dictionary entries placed before /Length; empty entries just
// leave an extra space inside the dictionary.
std::string StreamObject(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// Each offset is the size of the string just before that object is appended, which is the byte
// position a reader seeks to.
std::string MakePdfFromObjects(const std::vector<std::string>& objects) {
  std::string file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(file.size());
    file += Object(static_cast<int>(i + 1), objects[i]);
  }
  const std::size_t xref = file.size();
  // The table starts at object 0, the head of the free list, so it has objects.size() + 1 entries;
  // for example, 4 objects give "0 5".
  file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[32];
    // Every xref entry must be exactly 20 bytes: a 10-digit offset, a space, a 5-digit generation,
    // a space, the n flag and " \n".
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    file += line;
  }
  // /Root 1 0 R is why object 1 must be the catalog; /Size also counts object 0.
  file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\n";
  // startxref gives the byte offset of the xref keyword, which was recorded before the table was
  // written.
  file += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return file;
}

namespace {

// A 300 x 400 point page of the resources and content, then the further objects (from 5).
std::string OnePage(const std::string& resources, const std::string& content,
                    const std::vector<std::string>& more = {}) {
  // Objects 1 to 4 are the catalog, page tree, page and content, so the objects in `more` are
  // numbered from 5 and callers refer to them as 5 0 R, 6 0 R and so on.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << " + resources +
          " >> /Contents 4 0 R >>",
      StreamObject("", content)};
  objects.insert(objects.end(), more.begin(), more.end());
  return MakePdfFromObjects(objects);
}

}  // namespace

std::vector<HostilePdf> HostilePdfs() {
  std::vector<HostilePdf> files;
  files.push_back(
      {"fine tiling pattern",
       OnePage("/Pattern << /P0 5 0 R >>", "/Pattern cs /P0 scn 0 0 300 400 re f",
               {StreamObject("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 "
                             "/BBox [0 0 0.05 0.05] /XStep 0.05 /YStep 0.05 /Resources << >>",
                             "0 0 1 rg 0 0 0.03 0.03 re f")})});
  // The function averages its two inputs as (a + b) / 2, then applies x -> 1 - x*x five thousand
  // times (dup, mul, exch and sub each time). dup dup then leaves the three outputs that the Range
  // declares for DeviceRGB.
  std::string function = "{ add 2 div ";
  for (int i = 0; i < 5000; ++i) function += "dup mul 1 exch sub ";
  function += "dup dup }";
  files.push_back(
      {"PostScript function shading",
       OnePage("/Shading << /Sh0 6 0 R >>", "/Sh0 sh",
               {StreamObject("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", function),
                "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] "
                "/Matrix [300 0 0 400 0 0] /Function 5 0 R >>"})});
  std::string path = "0 0 m\n";
  // A fixed seed and the same multiply-add step give the same 400,000 segments on every run, each
  // endpoint between 0 and 99. Unsigned arithmetic wraps modulo 2^32 by definition, so the
  // overflow is well defined.
  unsigned seed = 1;
  for (int i = 0; i < 400000; ++i) {
    seed = seed * 1103515245u + 12345u;
    path += std::to_string((seed >> 8) % 100) + " " + std::to_string((seed >> 16) % 100) + " l\n";
  }
  files.push_back({"one huge path", OnePage("", path + "f\n")});
  // There are 100 diagonals, with y from 0 to 396 in steps of 4, and each is at least 300 points
  // long. With 0.01 point dashes and 0.01 point gaps, each stroke holds at least 15,000
  // dash-and-gap pairs.
  std::string dashes = "[0.01 0.01] 0 d 0.5 w\n";
  for (int y = 0; y < 400; y += 4)
    dashes += "0 " + std::to_string(y) + " m 300 " + std::to_string(400 - y) + " l\n";
  files.push_back({"fine dashes", OnePage("", dashes + "S\n")});
  // The dictionary claims 40,000 x 40,000 RGB samples, which is 4.8 billion bytes, against only
  // 100 bytes of stream data.
  files.push_back(
      {"huge image",
       OnePage("/XObject << /Im0 5 0 R >>", "q 300 0 0 400 0 0 cm /Im0 Do Q",
               {StreamObject("/Type /XObject /Subtype /Image /Width 40000 /Height 40000 "
                             "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                             std::string(100, '\0'))})});
  // This file goes through MakePdf rather than OnePage because the forms need the /XObject
  // resources that MakePdf writes.
  files.push_back({"forms drawing forms", MakePdf({FormsDrawingFormsPage(8, 10)})});
  return files;
}

// forms[0] is X0, which fills the rectangle. Form k draws X(k-1) fanOut times, and the page draws
// the top form, so the counts multiply level by level. With levels 1 the page draws X0 directly
// fanOut times.
PdfPage FormsDrawingFormsPage(int levels, int fanOut) {
  PdfPage page;
  page.forms.push_back("0 0 1 rg 20 20 260 360 re f");
  for (int level = 1; level < levels; ++level) {
    std::string draw;
    for (int i = 0; i < fanOut; ++i) draw += "/X" + std::to_string(level - 1) + " Do\n";
    page.forms.push_back(draw);
  }
  for (int i = 0; i < fanOut; ++i) page.content += "/X" + std::to_string(levels - 1) + " Do\n";
  return page;
}

// Numbering: 1 is the catalog, 2 the page tree, page i is object 3 + 2i with its content stream at
// 4 + 2i, and then come every page's forms in page order.
std::string MakePdf(const std::vector<PdfPage>& pages) {
  std::vector<std::string> objects;  // object n at index n - 1
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + 2 * i) + " 0 R ";
  // The forms follow the pages' objects, page by page.
  std::vector<int> firstForm;
  // firstForm[i] is the number of page i's first form. For example, with two pages, the first
  // having three forms, forms start at 7 and the second page's forms start at 10.
  int next = 3 + 2 * static_cast<int>(pages.size());
  for (const PdfPage& page : pages) {
    firstForm.push_back(next);
    next += static_cast<int>(page.forms.size());
  }
  // Binds /X0 to /X(count-1) to the first `count` forms of this page. A page gets all its forms,
  // but form j gets only those before it, so a form can draw only lower forms and no cycle can
  // arise.
  const auto formNames = [&](std::size_t page, std::size_t count) {
    std::string names;
    for (std::size_t j = 0; j < count; ++j)
      names += "/X" + std::to_string(j) + " " + std::to_string(firstForm[page] + j) + " 0 R ";
    return names;
  };
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) +
                    " >>");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const PdfPage& page = pages[i];
    std::string dict = "<< /Type /Page /Parent 2 0 R /MediaBox " + page.mediaBox;
    if (!page.cropBox.empty()) dict += " /CropBox " + page.cropBox;
    if (page.rotate != 0) dict += " /Rotate " + std::to_string(page.rotate);
    dict += " /Resources << /Font << " + page.fonts + " >>";
    // /XObject is added only when there are forms, while /Font is always written, even when
    // `fonts` is empty.
    if (!page.forms.empty()) dict += " /XObject << " + formNames(i, page.forms.size()) + ">>";
    dict += " >>";
    dict += " /Contents " + std::to_string(4 + 2 * i) + " 0 R >>";
    objects.push_back(dict);
    objects.push_back(Stream(page.content));
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    for (std::size_t j = 0; j < pages[i].forms.size(); ++j) {
      const std::string& data = pages[i].forms[j];
      // Each form's BBox is the page's media box, so a form drawn at identity can cover the whole
      // page; its own resources name only the earlier forms.
      objects.push_back("<< /Type /XObject /Subtype /Form /BBox " + pages[i].mediaBox +
                        " /Resources << /XObject << " + formNames(i, j) + ">> >> /Length " +
                        std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
    }
  }

  return MakePdfFromObjects(objects);
}

PdfPage ShapesPage() {
  PdfPage page;
  page.content =
      "1 0 0 rg 20 20 100 60 re f\n"
      "0 0 1 rg 190 300 80 80 re f\n"
      "0 0.6 0 rg 120 150 m 200 250 l 240 120 l h f\n"
      "0 G 3 w 0 0 m 300 400 l S\n"
      "0 g BT /F1 28 Tf 30 330 Td (Pagrin) Tj ET\n";
  return page;
}

PdfPage ChinesePage() {
  const std::string cidInfo =
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >>";
  // Neither descriptor has a font file, so neither font is embedded and the reader must substitute
  // a system face for both.
  const std::string descriptor =
      "/Flags 6 /FontBBox [0 -141 996 855] /ItalicAngle 0 /Ascent 859 /Descent -141 "
      "/CapHeight 700 /StemV 80";
  PdfPage page;
  page.mediaBox = "[0 0 300 120]";
  page.fonts =
      "/F2 << /Type /Font /Subtype /Type0 /BaseFont /SimSun /Encoding /UniGB-UCS2-H "
      "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /SimSun " +
      cidInfo + " /FontDescriptor << /Type /FontDescriptor /FontName /SimSun " + descriptor +
      " >> /DW 1000 >>] >> "
      "/F3 << /Type /Font /Subtype /Type0 /BaseFont /#CB#CE#CC#E5 /Encoding /GBK-EUC-H "
      "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /#CB#CE#CC#E5 " +
      cidInfo + " /FontDescriptor << /Type /FontDescriptor /FontName /#CB#CE#CC#E5 " + descriptor +
      " >> /DW 1000 >>] >>";
  // Each Tj shows one two-byte code at the places listed in kChineseGlyphs. The F2 codes are read
  // through UniGB-UCS2-H and the F3 codes through GBK-EUC-H.
  page.content =
      "0 g BT /F2 48 Tf 20 40 Td <4E2D> Tj ET\n"
      "BT /F2 48 Tf 80 40 Td <6587> Tj ET\n"
      "BT /F3 48 Tf 160 40 Td <D6D0> Tj ET\n"
      "BT /F3 48 Tf 220 40 Td <CEC4> Tj ET\n";
  return page;
}

QImage RenderWithPdftoppm(const std::filesystem::path& pdf, int page, double xDpi, double yDpi,
                          const QRect& slice, const std::filesystem::path& workFolder) {
  const std::filesystem::path prefix = workFolder / "reference";
  // Removing the old output first means that a stale image from an earlier call is never read back
  // as this page.
  std::filesystem::remove(prefix.string() + ".ppm");
  // -singlefile keeps the output at prefix.ppm with no page number added. -x, -y, -W and -H cut
  // the slice in pixels at the given resolutions, measured from the crop box.
  const QStringList arguments = {"-f",
                                 QString::number(page),
                                 "-l",
                                 QString::number(page),
                                 "-rx",
                                 Number(xDpi),
                                 "-ry",
                                 Number(yDpi),
                                 "-x",
                                 QString::number(slice.x()),
                                 "-y",
                                 QString::number(slice.y()),
                                 "-W",
                                 QString::number(slice.width()),
                                 "-H",
                                 QString::number(slice.height()),
                                 "-cropbox",
                                 "-singlefile",
                                 QString::fromStdString(pdf.string()),
                                 QString::fromStdString(prefix.string())};
  // pdftoppm finds fonts through fontconfig, which draws every Chinese font that a page
  // does not carry with its first Chinese font; the reader draws them with the Song face
  // that its display-font table names first. The reference takes that face too.
  const std::filesystem::path fontConfig = workFolder / "reference-fonts.conf";
  {
    // The inner block closes the stream, so the file is complete on disk before pdftoppm reads it.
    std::ofstream conf(fontConfig);
    conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
            "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
            "  <match target=\"pattern\"><test name=\"lang\" compare=\"contains\">"
            "<string>zh</string></test><edit name=\"family\" mode=\"prepend\" "
            "binding=\"strong\"><string>AR PL UMing CN</string></edit></match>\n"
            "</fontconfig>\n";
  }
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // FONTCONFIG_FILE is set only in the child's environment, so the test process's own fontconfig
  // setup is untouched.
  environment.insert("FONTCONFIG_FILE", QString::fromStdString(fontConfig.string()));
  process.setProcessEnvironment(environment);
  process.start("pdftoppm", arguments);
  // pdftoppm gets two minutes at most; a timeout, a crash or a nonzero exit each give a null
  // image.
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    return {};
  }
  // A missing or unreadable file also gives a null QImage, which callers treat as failure.
  return QImage(QString::fromStdString(prefix.string() + ".ppm"));
}

ImageDifference CompareImages(const QImage& a, const QImage& b) {
  ImageDifference difference;
  // Returning the worst values means a failed or null reference fails every threshold a test sets.
  if (a.size() != b.size() || a.isNull()) return {255, 255.0, 1.0};
  long long total = 0;
  long long off = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      // Alpha is ignored. All three channel differences go into the total, and only the largest
      // decides whether the pixel counts as off. For example, in a 2 x 1 pair whose one pixel
      // differs by 30 in red, mean is 30 / 6 = 5 and fractionOff is 0.
      const int channels[3] = {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                               std::abs(qBlue(p) - qBlue(q))};
      int worst = 0;
      for (int d : channels) {
        total += d;
        worst = std::max(worst, d);
      }
      difference.largest = std::max(difference.largest, worst);
      if (worst > 48) ++off;
    }
  }
  const double pixels = static_cast<double>(a.width()) * a.height();
  difference.mean = static_cast<double>(total) / (pixels * 3);
  difference.fractionOff = static_cast<double>(off) / pixels;
  return difference;
}

int CountDarkPixels(const QImage& image, const QRect& rect) {
  // Clipping means pixels outside the image are never read; an empty intersection gives 0. qGray
  // weights the channels, so pure red (gray 87) counts as dark and white (255) does not.
  const QRect inside = rect.intersected(image.rect());
  int count = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) ++count;
    }
  }
  return count;
}

QRect PointsToPixels(double x, double y, double size, double pageHeight, double scale) {
  const int left = static_cast<int>(std::floor(x * scale));
  // PDF y runs up from the bottom while image rows run down, so the top edge is pageHeight - y -
  // size. For example, the first Chinese glyph (20, 40, size 48) on the 120-point page at scale 1
  // gives left 20, top 32, side 48.
  const int top = static_cast<int>(std::floor((pageHeight - y - size) * scale));
  const int side = static_cast<int>(std::ceil(size * scale));
  return QRect(left, top, side, side);
}

PdfPage TextPage(bool chinese) {
  // Starting from ChinesePage keeps its fonts and text, whose point positions now sit near the
  // bottom of the taller A4 page. Its fonts have no /F1, hence the Helvetica added below.
  PdfPage page = chinese ? ChinesePage() : PdfPage{};
  page.mediaBox = "[0 0 595.276 841.89]";
  page.fonts += " /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  std::string content = page.content;
  content += "0.2 0.3 0.8 rg 40 700 515 100 re f 0.9 0.2 0.1 rg 300 420 200 200 re f\n";
  // 11 TL sets the leading, and each ' operator moves down one line before showing. The 50 lines
  // therefore run from 649 down to 110 points (660 - 50 x 11).
  content += "0 g BT /F1 9 Tf 11 TL 40 660 Td\n";
  for (int line = 0; line < 50; ++line) {
    content += "(Line " + std::to_string(line) +
               ": the quick brown fox jumps over the lazy dog, 0123456789 and more text.) '\n";
  }
  content += "ET\n";
  page.content = content;
  return page;
}

}  // namespace pdf2::test
