// The page source of pages inside the pack: DjVu data, decoded by DjVuLibre.
#include "reader/pages/djvu_page.h"
#include "reader/pages/page_sources.h"

namespace pagrin {
namespace {

// Keeps the DjVuPage made by Open and forwards every render to it.
class DjVuSource final : public PageSource {
 public:
  PageOutcome Open(const PageSourceData& data) override {
    page_ = DjVuPage::Open(data.bytes);
    return page_ ? PageOutcome::kOk : PageOutcome::kUndecodable;
  }

  QSizeF Size() const override {
    return page_ ? QSizeF(page_->width(), page_->height()) : QSizeF(0.0, 0.0);
  }

  PageImage Render(const PageRenderRequest& request) override {
    const QRect& visible = request.visible;
    const QSize& full = request.full;
    // No page, a rectangle ending left of or below the page's origin, or an empty full size gives
    // white paper and kOk without asking DjVuPage.
    if (!page_ || visible.x() + visible.width() < 1 || visible.y() + visible.height() < 1 ||
        full.width() < 1 || full.height() < 1) {
      return {DibImage::Blank(visible.width(), visible.height(), request.tone), PageOutcome::kOk};
    }
    DjVuPage::Rendering rendering = page_->Render(visible, full, request.tone);
    // A decode failure inside DjVuPage becomes kUndecodable with its blank image.
    return {std::move(rendering.image),
            rendering.failed ? PageOutcome::kUndecodable : PageOutcome::kOk};
  }

  // True, so a slot whose open failed draws its blank in the page's tone.
  bool TakesPageTone() const override { return true; }

 private:
  std::shared_ptr<DjVuPage> page_;
};

}  // namespace

std::unique_ptr<PageSource> MakeDjVuSource() { return std::make_unique<DjVuSource>(); }

}  // namespace pagrin
