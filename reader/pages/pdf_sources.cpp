// The page sources of PDF page files: poppler through PdfPageRenderer (type 221) and the
// second renderer Cquillrend (type 421). Every call into either engine holds the PDF lock,
// the engine object's destruction included. Only the first page of a page file is shown; a
// file without pages keeps size 0.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include "platform/pdf2/quillrend.h"
#include "reader/pages/page_sources.h"
#include "reader/render/pdf_page_renderer.h"

namespace pagrin {
namespace {

PageImage WhitePage(const QRect& visible) {
  return {DibImage::Blank(visible.width(), visible.height(), ToneSettings{}), PageOutcome::kOk};
}

// The processor time this thread has used.
std::chrono::nanoseconds ThreadProcessorTime() {
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return {};
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The stop that both engines ask every few drawing operations while they draw (a page's
// content can be made to take hours): the spread's cancel field, or the page's drawing
// bound spent.
class DrawingStop {
 public:
  explicit DrawingStop(const PageRenderRequest& request)
      : cancel_(request.cancel), start_(ThreadProcessorTime()) {}

  bool operator()() {
    if (cancel_ && cancel_->load() != 0) return true;
    if (!overBound_ && ThreadProcessorTime() - start_ > kPageDrawingBound) overBound_ = true;
    return overBound_;
  }
  // What a stopped drawing gives in place of the page: a white page, and why it stopped
  // (a cancelled spread shows nothing of it anyway).
  std::optional<PageImage> Stopped(const QRect& visible) const {
    const bool cancelled = cancel_ && cancel_->load() != 0;
    if (!cancelled && !overBound_) return std::nullopt;
    return PageImage{DibImage::Blank(visible.width(), visible.height(), ToneSettings{}),
                     cancelled ? PageOutcome::kUndecodable : PageOutcome::kGivenUp};
  }
  std::function<bool()> AsFunction() {
    return [this] { return (*this)(); };
  }

 private:
  const std::atomic<std::int32_t>* cancel_;
  std::chrono::nanoseconds start_;
  bool overBound_ = false;
};

// What both PDF sources share: the page file opened in an engine object under the PDF lock,
// the size of its first page, and the object's destruction under the lock (poppler's shared
// state must not change while another slot opens or renders a page).
template <typename Engine>
class PdfEngineSource : public PageSource {
 public:
  explicit PdfEngineSource(std::mutex& pdfLock) : pdfLock_(pdfLock) {}
  ~PdfEngineSource() override {
    if (!engine_) return;
    std::lock_guard lock(pdfLock_);
    engine_.reset();
  }

  PageOutcome Open(const PageSourceData& data) final {
    const std::string path = ExistingPageFile(data);
    if (path.empty()) return PageOutcome::kNotAvailable;
    std::lock_guard lock(pdfLock_);
    auto engine = std::make_unique<Engine>();
    if (!Load(*engine, path)) return PageOutcome::kUndecodable;
    size_ = FirstPageSize(*engine);
    engine_ = std::move(engine);
    return PageOutcome::kOk;
  }

  QSizeF Size() const final { return size_; }

 protected:
  // Called with the PDF lock held.
  virtual bool Load(Engine& engine, const std::string& path) = 0;
  virtual QSizeF FirstPageSize(Engine& engine) = 0;

  std::mutex& pdfLock_;
  std::unique_ptr<Engine> engine_;

 private:
  QSizeF size_{0.0, 0.0};
};

class PopplerSource final : public PdfEngineSource<PdfPageRenderer> {
 public:
  using PdfEngineSource::PdfEngineSource;

  PageImage Render(const PageRenderRequest& request) override {
    if (!engine_) return WhitePage(request.visible);
    std::lock_guard lock(pdfLock_);
    // Draws only the visible slice, at the exact scale; white when the page cannot be drawn.
    DrawingStop stop(request);
    DibImage image = engine_->RenderArea(1, request.full.width(), request.full.height(),
                                         request.visible, stop.AsFunction());
    if (std::optional<PageImage> stopped = stop.Stopped(request.visible)) return *stopped;
    return {std::move(image), PageOutcome::kOk};
  }

 private:
  bool Load(PdfPageRenderer& engine, const std::string& path) override {
    return engine.Open(path, "", "");
  }
  QSizeF FirstPageSize(PdfPageRenderer& engine) override {
    if (engine.PageCount() < 1) return {0.0, 0.0};
    return {engine.PageWidth(1), engine.PageHeight(1)};
  }
};

class QuillrendSource final : public PdfEngineSource<pdf2::Cquillrend> {
 public:
  using PdfEngineSource::PdfEngineSource;

  PageImage Render(const PageRenderRequest& request) override {
    const QRect& visible = request.visible;
    const QSize& full = request.full;
    if (!engine_) return WhitePage(visible);
    DrawingStop stop(request);
    QImage whole;
    {
      std::lock_guard lock(pdfLock_);
      double height = 0.0;
      double width = 0.0;
      engine_->pageSize(1, height, width);
      if (width > 0.0 && height > 0.0) {
        // The whole page at the larger of the two scales, then reduced to the full size.
        const double scale = std::max(full.width() / width, full.height() / height);
        whole = engine_->renderBitmap(1, scale * 100.0, stop.AsFunction());
      }
    }
    if (std::optional<PageImage> stopped = stop.Stopped(visible)) return *stopped;
    if (whole.isNull()) return WhitePage(visible);
    DibImage page(std::move(whole));
    if (page.width() != full.width() || page.height() != full.height()) {
      page = DibImage::Scaled(page, full.width(), full.height());
    }
    if (visible == QRect(QPoint(0, 0), full)) return {std::move(page), PageOutcome::kOk};
    return {DibImage::Cropped(page, visible), PageOutcome::kOk};
  }

 private:
  bool Load(pdf2::Cquillrend& engine, const std::string& path) override {
    return engine.load(path, true);
  }
  // pageSize gives the height first.
  QSizeF FirstPageSize(pdf2::Cquillrend& engine) override {
    if (engine.pageCount() <= 0) return {0.0, 0.0};
    double height = 0.0;
    double width = 0.0;
    engine.pageSize(1, height, width);
    return {width, height};
  }
};

}  // namespace

std::unique_ptr<PageSource> MakePopplerSource(std::mutex& pdfLock) {
  return std::make_unique<PopplerSource>(pdfLock);
}

std::unique_ptr<PageSource> MakeQuillrendSource(std::mutex& pdfLock) {
  return std::make_unique<QuillrendSource>(pdfLock);
}

}  // namespace pagrin
