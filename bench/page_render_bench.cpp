// The reader's page sources against the command-line renderers of the same libraries:
// one PDF page (poppler, against pdftoppm), one colour DjVu page and one bilevel DjVu page
// (DjVuLibre, against ddjvu), each opened and rendered whole at the same size. The tools
// also start a process and write their picture; so each kind is measured again with 20
// pages, the tool rendering all 20 of one document in one process, and the reader opening
// and rendering 20 page slots: the per-page times compare the rendering itself. The ratios
// are printed at the end, with the memory that a spread's images take at fit and at
// maximum zoom.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "common/pack_format.h"
#include "platform/pdf2/poppler_globals.h"
#include "platform/pdf2/tests/pdf_fixtures.h"
#include "platform/win/user_paths.h"
#include "reader/pages/page_slot.h"
#include "reader/pages/spread_images.h"
#include "reader/pages/tests/page_fixtures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using pagrin::PageSlot;

// A page fitted into half of a 1920 x 1080 view: an A4 page drawn 757 x 1072 pixels.
const QSize kFitSize(757, 1072);
// The pages of the many-page runs.
constexpr int kManyPages = 20;

std::string TextPdf(bool chinese) { return pdf2::test::MakePdf({pdf2::test::TextPage(chinese)}); }

// A photograph-like picture: smooth colour gradients, shapes and fine noise.
QImage PhotoPicture(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  std::mt19937 random(5);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int noise = static_cast<int>(random() % 24);
      row[x] = qRgb((x * 255 / width + noise) % 256, (y * 255 / height + noise) % 256,
                    static_cast<int>(128 + 100 * std::sin(x * 0.01 + y * 0.013)));
    }
  }
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 40; ++i) {
    painter.setBrush(QColor::fromHsv(i * 9 % 360, 200, 220));
    painter.drawEllipse(
        QPoint(static_cast<int>(random() % width), static_cast<int>(random() % height)), width / 20,
        height / 25);
  }
  return picture;
}

struct Fixtures {
  fs::path folder;
  fs::path pdf;
  fs::path chinesePdf;
  fs::path colourDjVu;
  fs::path bilevelDjVu;
  fs::path pdf20;      // 20 pages of text
  fs::path colour20;   // 20 colour DjVu pages in one bundled document
  fs::path bilevel20;  // 20 bilevel DjVu pages in one bundled document
  // 0: PDF path, 1: colour DjVu bytes, 2: bilevel DjVu bytes, 3: Chinese PDF path
  pagrin::test::MemoryPages pages;

  Fixtures() {
    std::string pattern = win::TempDir() + "/page-bench-XXXXXX";
    folder = mkdtemp(pattern.data());
    pdf = folder / "page.pdf";
    std::ofstream(pdf, std::ios::binary) << TextPdf(false);
    chinesePdf = folder / "chinese.pdf";
    std::ofstream(chinesePdf, std::ios::binary) << TextPdf(true);
    // 200 dots per inch: a letter page scanned in colour, and at 300 in black and white.
    const std::string colour =
        pagrin::test::MakeColourDjVu(PhotoPicture(1700, 2200), folder, "colour.djvu");
    const std::string bilevel = pagrin::test::MakeBilevelDjVu(
        pagrin::test::TextLikePicture(2550, 3300), folder, "bilevel.djvu");
    colourDjVu = folder / "colour.djvu";
    bilevelDjVu = folder / "bilevel.djvu";
    // Twenty pages of each kind: one document for the tools, twenty page slots for us.
    std::vector<pdf2::test::PdfPage> textPages(kManyPages, pdf2::test::TextPage(false));
    pdf20 = folder / "twenty.pdf";
    std::ofstream(pdf20, std::ios::binary) << pdf2::test::MakePdf(textPages);
    colour20 = Bundle("colour", colourDjVu);
    bilevel20 = Bundle("bilevel", bilevelDjVu);
    pages.SetBytes(0, pdf.string());
    pages.SetBytes(1, colour);
    pages.SetBytes(2, bilevel);
    pages.SetBytes(3, chinesePdf.string());
    if (colour.empty() || bilevel.empty()) std::fprintf(stderr, "c44 or cjb2 failed\n");
  }
  ~Fixtures() { fs::remove_all(folder); }

  // A bundled document of kManyPages copies of a page (djvm wants distinct file names).
  fs::path Bundle(const std::string& name, const fs::path& page) {
    std::vector<std::string> arguments = {"djvm", "-c", (folder / (name + "20.djvu")).string()};
    for (int i = 0; i < kManyPages; ++i) {
      const fs::path copy = folder / (name + std::to_string(i) + ".djvu");
      fs::copy_file(page, copy, fs::copy_options::overwrite_existing);
      arguments.push_back(copy.string());
    }
    std::string command;
    for (const std::string& argument : arguments) command += "'" + argument + "' ";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "djvm failed\n");
    return folder / (name + "20.djvu");
  }
};

Fixtures& Pages() {
  static Fixtures fixtures;
  return fixtures;
}

std::mutex& PdfLock() {
  static std::mutex lock;
  return lock;
}

// `pages` page slots opened, each rendered whole at the size and released, as spread
// workers do.
void RenderThroughPageSlot(benchmark::State& state, int pageIndex, int type, QSize size,
                           int pages = 1) {
  auto& fixtures = Pages();
  for (auto _ : state) {
    for (int i = 0; i < pages; ++i) {
      PageSlot slot;
      slot.pageIndex = pageIndex;
      slot.pageType = type;
      if (slot.Open(fixtures.pages, PdfLock()) != pagrin::PageOutcome::kOk) {
        state.SkipWithError("the page does not open");
        return;
      }
      pagrin::PageImage image = slot.Render(QRect(QPoint(0, 0), size), size);
      benchmark::DoNotOptimize(image.image.image().constBits());
    }
  }
}

void RunTool(benchmark::State& state, std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("the tool cannot be started");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the tool failed");
      return;
    }
  }
}

std::string Size(QSize size) {
  return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

std::vector<std::string> Pdftoppm(const fs::path& pdf, const fs::path& out) {
  // The page's size in points gives the resolution that draws it at kFitSize.
  const double dpiX = kFitSize.width() / 595.276 * 72;
  const double dpiY = kFitSize.height() / 841.89 * 72;
  return {"pdftoppm",
          "-f",
          "1",
          "-l",
          "1",
          "-rx",
          std::to_string(dpiX),
          "-ry",
          std::to_string(dpiY),
          "-W",
          std::to_string(kFitSize.width()),
          "-H",
          std::to_string(kFitSize.height()),
          "-singlefile",
          pdf.string(),
          out.string()};
}

void BM_PdfPage_PageSlot(benchmark::State& state) {
  // A running reader keeps poppler's parameters while any PDF page is open.
  pdf2::PopplerGlobalsUse globals;
  RenderThroughPageSlot(state, 0, kxw::kPdfFiles, kFitSize);
}
void BM_PdfPage_PageSlotColdParameters(benchmark::State& state) {
  RenderThroughPageSlot(state, 0, kxw::kPdfFiles, kFitSize);
}
void BM_PdfPage_Pdftoppm(benchmark::State& state) {
  RunTool(state, Pdftoppm(Pages().pdf, Pages().folder / "pdf"));
}
void BM_ChinesePdfPage_PageSlot(benchmark::State& state) {
  pdf2::PopplerGlobalsUse globals;
  RenderThroughPageSlot(state, 3, kxw::kPdfFiles, kFitSize);
}
void BM_ChinesePdfPage_Pdftoppm(benchmark::State& state) {
  RunTool(state, Pdftoppm(Pages().chinesePdf, Pages().folder / "chinese"));
}
void BM_ColourDjVu_PageSlot(benchmark::State& state) {
  RenderThroughPageSlot(state, 1, kxw::kDjvuInPack, kFitSize);
}
void BM_ColourDjVu_Ddjvu(benchmark::State& state) {
  const auto& fixtures = Pages();
  RunTool(state, {"ddjvu", "-format=ppm", "-size=" + Size(kFitSize), "-aspect=no",
                  fixtures.colourDjVu.string(), (fixtures.folder / "colour.ppm").string()});
}
void BM_BilevelDjVu_PageSlot(benchmark::State& state) {
  RenderThroughPageSlot(state, 2, kxw::kDjvuInPack, kFitSize);
}
void BM_BilevelDjVu_Ddjvu(benchmark::State& state) {
  const auto& fixtures = Pages();
  RunTool(state, {"ddjvu", "-format=pgm", "-size=" + Size(kFitSize), "-aspect=no",
                  fixtures.bilevelDjVu.string(), (fixtures.folder / "bilevel.pgm").string()});
}

// Twenty pages: the tools render one document of 20 pages in one process; the reader opens
// and renders 20 page slots. The times are per page.
void BM_Pdf20_PageSlot(benchmark::State& state) {
  pdf2::PopplerGlobalsUse globals;
  RenderThroughPageSlot(state, 0, kxw::kPdfFiles, kFitSize, kManyPages);
}
void BM_Pdf20_Pdftoppm(benchmark::State& state) {
  std::vector<std::string> arguments = Pdftoppm(Pages().pdf20, Pages().folder / "twenty");
  arguments[2] = "1";
  arguments[4] = std::to_string(kManyPages);
  arguments.erase(std::find(arguments.begin(), arguments.end(), "-singlefile"));
  RunTool(state, arguments);
}
void BM_ColourDjVu20_PageSlot(benchmark::State& state) {
  RenderThroughPageSlot(state, 1, kxw::kDjvuInPack, kFitSize, kManyPages);
}
void BM_ColourDjVu20_Ddjvu(benchmark::State& state) {
  const auto& fixtures = Pages();
  RunTool(state, {"ddjvu", "-format=ppm", "-size=" + Size(kFitSize), "-aspect=no", "-eachpage",
                  fixtures.colour20.string(), (fixtures.folder / "colour20-%d.ppm").string()});
}
void BM_BilevelDjVu20_PageSlot(benchmark::State& state) {
  RenderThroughPageSlot(state, 2, kxw::kDjvuInPack, kFitSize, kManyPages);
}
void BM_BilevelDjVu20_Ddjvu(benchmark::State& state) {
  const auto& fixtures = Pages();
  RunTool(state, {"ddjvu", "-format=pgm", "-size=" + Size(kFitSize), "-aspect=no", "-eachpage",
                  fixtures.bilevel20.string(), (fixtures.folder / "bilevel20-%d.pgm").string()});
}

BENCHMARK(BM_Pdf20_PageSlot)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);
BENCHMARK(BM_Pdf20_Pdftoppm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);
BENCHMARK(BM_ColourDjVu20_PageSlot)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);
BENCHMARK(BM_ColourDjVu20_Ddjvu)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);
BENCHMARK(BM_BilevelDjVu20_PageSlot)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);
BENCHMARK(BM_BilevelDjVu20_Ddjvu)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(4);
BENCHMARK(BM_PdfPage_PageSlot)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_PdfPage_PageSlotColdParameters)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(BM_PdfPage_Pdftoppm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ChinesePdfPage_PageSlot)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ChinesePdfPage_Pdftoppm)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ColourDjVu_PageSlot)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_ColourDjVu_Ddjvu)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_BilevelDjVu_PageSlot)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_BilevelDjVu_Ddjvu)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Keeps every run's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        const std::string name = run.benchmark_name();
        times[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

void PrintRatio(const RatioReporter& reporter, const char* what, const std::string& ours,
                const std::string& tool, int pages = 1) {
  const auto a = reporter.times.find(ours);
  const auto b = reporter.times.find(tool);
  if (a == reporter.times.end() || b == reporter.times.end()) return;
  std::printf("%-44s %8.2f ms vs %8.2f ms  ratio %.2f\n", what, a->second / pages,
              b->second / pages, a->second / b->second);
}

// How far the page sources' pictures are from the tools' (the files the runs left).
void PrintAgreement() {
  auto& fixtures = Pages();
  struct Pair {
    const char* what;
    int pageIndex;
    int type;
    fs::path toolOutput;
  };
  const Pair pairs[] = {
      {"PDF page", 0, kxw::kPdfFiles, fixtures.folder / "pdf.ppm"},
      {"PDF page with Chinese text", 3, kxw::kPdfFiles, fixtures.folder / "chinese.ppm"},
      {"colour DjVu page", 1, kxw::kDjvuInPack, fixtures.folder / "colour.ppm"},
      {"bilevel DjVu page", 2, kxw::kDjvuInPack, fixtures.folder / "bilevel.pgm"},
  };
  std::printf("Agreement with the tools' pictures (channel values 0-255):\n");
  for (const Pair& pair : pairs) {
    PageSlot slot;
    slot.pageIndex = pair.pageIndex;
    slot.pageType = pair.type;
    slot.Open(fixtures.pages, PdfLock());
    const QImage ours = slot.Render(QRect(QPoint(0, 0), kFitSize), kFitSize).image.image();
    const QImage theirs(QString::fromStdString(pair.toolOutput.string()));
    const pdf2::test::ImageDifference difference = pdf2::test::CompareImages(ours, theirs);
    std::printf("  %-42s largest %3d, mean %.3f\n", pair.what, difference.largest, difference.mean);
  }
}

// The memory of one spread's images: a spread of two colour DjVu pages in a 1920 x 1080
// view at the zoom of a new pack (360 %).
void PrintSpreadMemory() {
  auto& fixtures = Pages();
  PageSlot spread[2];
  for (int side = 0; side < 2; ++side) {
    spread[side].pageIndex = 1;
    spread[side].pageType = kxw::kDjvuInPack;
    spread[side].side = side;
  }
  pagrin::SpreadContext context{.source = fixtures.pages, .pdfLock = PdfLock()};
  context.view.viewWidth = 1920;
  context.view.viewHeight = 1080 - 8;
  context.view.maxZoomFactor = 3.6f;
  pagrin::SpreadImages images;
  pagrin::RenderSpreadCurrentZoom(images, spread, context, false, false);
  const double fit = images.MemoryBytes() / 1048576.0;
  pagrin::RenderSpreadMaxZoom(images, spread, context);
  const double all = images.MemoryBytes() / 1048576.0;
  std::printf(
      "spread images, 1920 x 1072 view: fit %.1f MiB; with the maximum-zoom image "
      "(%d x %d at 3.6) %.1f MiB\n",
      fit, images.maxZoomSize.width(), images.maxZoomSize.height(), all);
  pagrin::ComposeClickZoomView(images, spread, context, {}, false);
  pagrin::ComposeStepZoomView(images, spread, context, {}, false);
  std::printf("  with both zoom windows composed %.1f MiB\n", images.MemoryBytes() / 1048576.0);
  const pagrin::ZoomedPage& page = spread[0].Zoomed(pagrin::ZoomUse::kMaxZoom).layout;
  std::printf(
      "  while drawing it, one page image at maximum zoom (%d x %d, 24 bits) adds "
      "%.1f MiB\n",
      page.width, page.height, page.width * 3.0 * page.height / 1048576.0);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf(
      "\nPage sources against the command-line tools (the tools include process "
      "start-up and writing their picture):\n");
  PrintRatio(reporter, "PDF page (poppler's parameters loaded)", "BM_PdfPage_PageSlot",
             "BM_PdfPage_Pdftoppm");
  PrintRatio(reporter, "PDF page (poppler's parameters made anew)",
             "BM_PdfPage_PageSlotColdParameters", "BM_PdfPage_Pdftoppm");
  PrintRatio(reporter, "PDF page with Chinese text", "BM_ChinesePdfPage_PageSlot",
             "BM_ChinesePdfPage_Pdftoppm");
  PrintRatio(reporter, "colour DjVu page", "BM_ColourDjVu_PageSlot", "BM_ColourDjVu_Ddjvu");
  PrintRatio(reporter, "bilevel DjVu page", "BM_BilevelDjVu_PageSlot", "BM_BilevelDjVu_Ddjvu");
  std::printf(
      "\nTwenty pages, the tools rendering one document of 20 pages in one process "
      "(times per page):\n");
  PrintRatio(reporter, "PDF pages", "BM_Pdf20_PageSlot", "BM_Pdf20_Pdftoppm", kManyPages);
  PrintRatio(reporter, "colour DjVu pages", "BM_ColourDjVu20_PageSlot", "BM_ColourDjVu20_Ddjvu",
             kManyPages);
  PrintRatio(reporter, "bilevel DjVu pages", "BM_BilevelDjVu20_PageSlot", "BM_BilevelDjVu20_Ddjvu",
             kManyPages);
  PrintAgreement();
  PrintSpreadMemory();
  benchmark::Shutdown();
  return 0;
}
