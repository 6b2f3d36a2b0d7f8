/*
 * Moves the page bytes out of the document's data instead of copying them, keeps its tone, and
 * gives nothing when the document has no data.
 */
#include "reader/document/document_page_source.h"

#include "reader/document/pagrin_doc.h"

namespace pagrin {

std::optional<PageSourceData> DocumentPageSource::ReadPageData(int pageIndex) const {
  std::optional<PageData> data = document_.ReadPageData(pageIndex);
  if (!data) return std::nullopt;
  return PageSourceData{std::move(data->bytes), data->tone};
}

}  // namespace pagrin
