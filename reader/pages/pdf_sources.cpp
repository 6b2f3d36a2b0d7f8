// The page sources of PDF page files: poppler as PdfPageRenderer draws (type 221) and the
// second renderer Cquillrend (type 421). Neither engine runs in the reader: every open and
// every drawing goes to the calling thread's PDF drawing program (pdf_draw_process.h),
// which is killed when a drawing passes the page's bounds or its spread is cancelled, so
// no page can keep a core, the PDF lock or the reader's memory. Every call holds the PDF
// lock. Only the first page of a page file is shown; a file without pages keeps size 0.
#include <algorithm>
#include <functional>

#include "reader/pages/page_sources.h"
#include "reader/render/pdf_draw_process.h"

namespace pagrin {
namespace {

PageImage WhitePage(const QRect& visible, PageOutcome outcome = PageOutcome::kOk) {
  return {DibImage::Blank(visible.width(), visible.height(), ToneSettings{}), outcome};
}

PdfDrawProcess& ThisThreadsProgram() {
  return PdfDrawProcess::ForThisThread({kPageDrawingBound, kPageDrawingMemory});
}

class PdfFileSource : public PageSource {
 public:
  PdfFileSource(std::mutex& pdfLock, pdfdraw::Engine engine) : pdfLock_(pdfLock), engine_(engine) {}

  PageOutcome Open(const PageSourceData& data) final {
    const std::string path = ExistingPageFile(data);
    if (path.empty()) return PageOutcome::kNotAvailable;
    std::lock_guard lock(pdfLock_);
    const PdfOpenAnswer answer = ThisThreadsProgram().Open(engine_, path);
    if (answer.outcome != PdfDrawOutcome::kDone) return PageOutcome::kUndecodable;
    path_ = path;
    if (answer.pageCount >= 1) size_ = {answer.pageWidth, answer.pageHeight};
    return PageOutcome::kOk;
  }

  QSizeF Size() const final { return size_; }

  PageImage Render(const PageRenderRequest& request) final {
    if (path_.empty()) return WhitePage(request.visible);
    PdfDrawAnswer answer;
    {
      std::lock_guard lock(pdfLock_);
      const std::atomic<std::int32_t>* cancel = request.cancel;
      answer = ThisThreadsProgram().Draw(Drawing(request), path_,
                                         [cancel] { return cancel && cancel->load() != 0; });
    }
    switch (answer.outcome) {
      case PdfDrawOutcome::kDone:
        return Shown(std::move(answer.image), request);
      case PdfDrawOutcome::kGivenUp:
        return WhitePage(request.visible, PageOutcome::kGivenUp);
      case PdfDrawOutcome::kStopped:
      case PdfDrawOutcome::kNoProgram:
        // A cancelled spread shows nothing of it anyway.
        return WhitePage(request.visible, PageOutcome::kUndecodable);
      default:
        return WhitePage(request.visible);
    }
  }

 protected:
  // What the engine is asked to draw, and the image shown of what it drew.
  virtual pdfdraw::Request Drawing(const PageRenderRequest& request) const = 0;
  virtual PageImage Shown(DibImage drawn, const PageRenderRequest& request) const = 0;

 private:
  std::mutex& pdfLock_;
  const pdfdraw::Engine engine_;
  std::string path_;  // empty until opened
  QSizeF size_{0.0, 0.0};
};

// Draws only the visible slice, at the exact scale.
class PopplerSource final : public PdfFileSource {
 public:
  explicit PopplerSource(std::mutex& pdfLock) : PdfFileSource(pdfLock, pdfdraw::Engine::kPoppler) {}

 private:
  pdfdraw::Request Drawing(const PageRenderRequest& request) const override {
    pdfdraw::Request drawing;
    drawing.engine = pdfdraw::Engine::kPoppler;
    drawing.fullWidth = request.full.width();
    drawing.fullHeight = request.full.height();
    drawing.x = request.visible.x();
    drawing.y = request.visible.y();
    drawing.width = request.visible.width();
    drawing.height = request.visible.height();
    return drawing;
  }
  PageImage Shown(DibImage drawn, const PageRenderRequest&) const override {
    return {std::move(drawn), PageOutcome::kOk};
  }
};

// Draws the whole page at the larger of the two scales, then reduces it to the full size and
// cuts out the visible part.
class QuillrendSource final : public PdfFileSource {
 public:
  explicit QuillrendSource(std::mutex& pdfLock)
      : PdfFileSource(pdfLock, pdfdraw::Engine::kQuillrend) {}

 private:
  pdfdraw::Request Drawing(const PageRenderRequest& request) const override {
    pdfdraw::Request drawing;
    drawing.engine = pdfdraw::Engine::kQuillrend;
    const QSizeF page = Size();
    if (page.width() > 0.0 && page.height() > 0.0) {
      const double scale =
          std::max(request.full.width() / page.width(), request.full.height() / page.height());
      drawing.zoomPercent = scale * 100.0;
    }
    return drawing;
  }
  PageImage Shown(DibImage page, const PageRenderRequest& request) const override {
    const QSize& full = request.full;
    if (page.width() != full.width() || page.height() != full.height())
      page = DibImage::Scaled(page, full.width(), full.height());
    if (request.visible == QRect(QPoint(0, 0), full)) return {std::move(page), PageOutcome::kOk};
    return {DibImage::Cropped(page, request.visible), PageOutcome::kOk};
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
