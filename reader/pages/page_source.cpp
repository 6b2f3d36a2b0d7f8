/*
 * Chooses the page source for a pack's page type and finds a page file that exists.
 */
#include "reader/pages/page_source.h"

#include "common/pack_format.h"
#include "reader/pages/page_sources.h"

namespace pagrin {

std::unique_ptr<PageSource> MakePageSource(std::int32_t pageType, std::mutex& pdfLock) {
  switch (pageType) {
    // The two PDF types get sources bound to the shared PDF lock; the DjVu and JPEG sources need
    // no lock.
    case kxw::kDjvuInPack:
      return MakeDjVuSource();
    case kxw::kPdfFiles:
      return MakePopplerSource(pdfLock);
    case kxw::kJpegFiles:
      return MakeJpegSource();
    case kxw::kPdfFilesSecondRenderer:
      return MakeQuillrendSource(pdfLock);
    default:
      // Any other type gets no source, which PageSlot answers with kNoPageSource.
      return nullptr;
  }
}

std::string ExistingPageFile(const PageSourceData& data) {
  std::string path = PagePathOf(data);
  // The empty string stands for a missing or non-regular file; JpegSource answers it with
  // kNotAvailable.
  return PageFileExists(path) ? path : std::string();
}

}  // namespace pagrin
