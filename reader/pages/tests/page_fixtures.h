// Pages for the page-source tests, made at test time: DjVu pages encoded by DjVuLibre's own
// tools (c44 for colour, cjb2 for bilevel), their reference renders by ddjvu, and a page
// data source over pages held in memory.
#pragma once

#include <QImage>
#include <QSize>
#include <filesystem>
#include <map>
#include <string>

#include "common/pack_format.h"
#include "reader/pages/page_data_source.h"

namespace pagrin::test {

// The page types, shorter.
inline constexpr int kDjVu = kxw::kDjvuInPack;
inline constexpr int kPdf = kxw::kPdfFiles;
inline constexpr int kJpeg = kxw::kJpegFiles;
inline constexpr int kQuill = kxw::kPdfFilesSecondRenderer;

// True when no channel of the two colours differs by more than `tolerance`.
bool NearColour(QRgb a, QRgb b, int tolerance = 40);

// A colour DjVu page (c44) of the picture, written as `name` in the folder; its bytes.
// Empty when the encoder fails.
std::string MakeColourDjVu(const QImage& picture, const std::filesystem::path& folder,
                           const std::string& name);

// A bilevel DjVu page (cjb2) of the picture (dark pixels black), at `dpi`.
std::string MakeBilevelDjVu(const QImage& picture, const std::filesystem::path& folder,
                            const std::string& name, int dpi = 300);

// The DjVu file rendered whole by ddjvu at exactly `size` ("ppm" or "pgm"). Null when ddjvu
// fails.
QImage RenderWithDdjvu(const std::filesystem::path& djvu, const QSize& size,
                       const std::string& format, const std::filesystem::path& workFolder);

// A page of black bars and text-like strokes on white, as a scanned text page looks.
QImage TextLikePicture(int width, int height);

// Pages held in memory: the bytes of DjVu pages, or the paths of page files.
class MemoryPages : public PageDataSource {
 public:
  void SetBytes(int pageIndex, const std::string& bytes, ToneSettings tone = {});
  void SetPath(int pageIndex, const std::string& path, ToneSettings tone = {});
  std::optional<PageSourceData> ReadPageData(int pageIndex) const override;

 private:
  std::map<int, PageSourceData> pages_;
};

}  // namespace pagrin::test
