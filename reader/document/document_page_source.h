// The document as the page sources see it: page data read through CPagrinDoc::ReadPageData,
// from any thread.
#pragma once

#include "reader/pages/page_data_source.h"

class CPagrinDoc;

namespace pagrin {

class DocumentPageSource : public PageDataSource {
 public:
  explicit DocumentPageSource(const CPagrinDoc& document) : document_(document) {}
  std::optional<PageSourceData> ReadPageData(int pageIndex) const override;

 private:
  const CPagrinDoc& document_;
};

}  // namespace pagrin
