/*
 * Builds test pages by writing a picture into the given folder, running a DjVuLibre command-line
 * tool on that file and reading back what it wrote; ddjvu renders the reference images the same
 * way. A failed encode gives an empty string and a failed render a null image. It also draws a
 * text-like picture, and `MemoryPages` keeps page data in a map keyed by page index.
 */
#include "reader/pages/tests/page_fixtures.h"

#include <QPainter>
#include <QProcess>
#include <QStringList>
#include <cstdlib>

#include <fstream>
#include <iterator>

namespace pagrin::test {
namespace {

bool Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // Waits at most two minutes; a program that cannot start, crashes, times out or exits nonzero
  // counts as failed.
  return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

std::string Encode(const QImage& picture, QImage::Format format, const char* pictureFormat,
                   const std::filesystem::path& folder, const std::string& name,
                   const QString& encoder, QStringList options) {
  const std::filesystem::path source = folder / (name + "." + pictureFormat);
  const std::filesystem::path target = folder / name;
  // The encoders read and write paths, so the picture goes through a file; the source takes the
  // picture format's extension and the target the bare name.
  if (!picture.convertToFormat(format).save(Q(source), pictureFormat)) return {};
  options << Q(source) << Q(target);
  if (!Run(encoder, options)) return {};
  return ReadWhole(target);
}

}  // namespace

bool NearColour(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

std::string MakeColourDjVu(const QImage& picture, const std::filesystem::path& folder,
                           const std::string& name) {
  return Encode(picture, QImage::Format_RGB888, "ppm", folder, name, "c44", {});
}

std::string MakeBilevelDjVu(const QImage& picture, const std::filesystem::path& folder,
                            const std::string& name, int dpi) {
  // Threshold dithering makes each pixel plain black or white with no scattered dots.
  QImage mono = picture.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  return Encode(mono, QImage::Format_Mono, "pbm", folder, name, "cjb2",
                {"-dpi", QString::number(dpi)});
}

QImage RenderWithDdjvu(const std::filesystem::path& djvu, const QSize& size,
                       const std::string& format, const std::filesystem::path& workFolder) {
  const std::filesystem::path out = workFolder / ("reference." + format);
  // Removing the file first means a reference left by an earlier call is never loaded in place of
  // this one.
  std::filesystem::remove(out);
  const QStringList arguments = {"-format=" + QString::fromStdString(format),
                                 QString("-size=%1x%2").arg(size.width()).arg(size.height()),
                                 "-aspect=no", Q(djvu), Q(out)};
  if (!Run("ddjvu", arguments)) return {};
  return QImage(Q(out));
}

QImage TextLikePicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  const int margin = width / 12;
  // Bars are at least 4 pixels thick; a height of 800 gives 13.
  const int line = std::max(4, height / 60);
  for (int y = margin, row = 0; y + line < height - margin; y += line * 2, ++row) {
    for (int x = margin, word = 0; x < width - margin; ++word) {
      // Lengths cycle through 2 to 7 bar thicknesses: row 0, word 1 gives (0 + 3) % 6 = 3, so 5
      // thicknesses, 65 pixels at 13; a bar is cut at the right margin.
      const int length = line * (2 + (row * 7 + word * 3) % 6);
      painter.fillRect(QRect(x, y, std::min(length, width - margin - x), line), Qt::black);
      x += length + line;
    }
  }
  return picture;
}

void MemoryPages::SetBytes(int pageIndex, const std::string& bytes, ToneSettings tone) {
  pages_[pageIndex] = PageSourceData{std::vector<std::uint8_t>(bytes.begin(), bytes.end()), tone};
}

void MemoryPages::SetPath(int pageIndex, const std::string& path, ToneSettings tone) {
  // The path text is stored as the page's bytes, so readers get the path in place of file
  // contents.
  SetBytes(pageIndex, path, tone);
}

std::optional<PageSourceData> MemoryPages::ReadPageData(int pageIndex) const {
  const auto found = pages_.find(pageIndex);
  if (found == pages_.end()) return std::nullopt;
  return found->second;
}

}  // namespace pagrin::test
