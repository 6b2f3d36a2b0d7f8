// The page source of pages inside the pack: DjVu data.
#include "reader/pages/djvu_page.h"
#include "reader/pages/page_slot.h"

namespace pagrin {

PageOutcome PageSlot::OpenDjVuPage(const PageDataSource& source) {
  std::optional<PageSourceData> data = ReadData(source);
  if (!data) return PageOutcome::kNotAvailable;
  djvuPage_ = DjVuPage::Open(data->bytes);
  if (!djvuPage_) return PageOutcome::kUndecodable;
  pageWidth = djvuPage_->width();
  pageHeight = djvuPage_->height();
  return PageOutcome::kOk;
}

PageImage PageSlot::RenderDjVuPage(const QRect& visible, const QSize& full) {
  if (!djvuPage_ || visible.x() + visible.width() < 1 || visible.y() + visible.height() < 1 ||
      full.width() < 1 || full.height() < 1) {
    return {DibImage::Blank(visible.width(), visible.height(), tone),
            djvuPage_ ? PageOutcome::kOk : openOutcome_};
  }
  DjVuPage::Rendering rendering = djvuPage_->Render(visible, full, tone);
  return {std::move(rendering.image),
          rendering.failed ? PageOutcome::kUndecodable : PageOutcome::kOk};
}

}  // namespace pagrin
