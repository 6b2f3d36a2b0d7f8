// Where the page sources get a page's data: the document answers it, on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader/render/tone.h"

namespace pagrin {

// One page's data as the document hands it over.
struct PageSourceData {
  // Pages inside the pack (type 121): the page's bytes, its prefix followed by the rest of
  // its data, together a whole single-page DjVu file. Page files beside the pack (the other
  // types): the page file's path in UTF-8 with "/" separators; trailing zero bytes are
  // allowed and ignored.
  std::vector<std::uint8_t> bytes;
  ToneSettings tone;  // the page's tone
};

class PageDataSource {
 public:
  virtual ~PageDataSource() = default;
  // Page pageIndex's data; nothing when the page is not available (not downloaded, no page
  // file, a failure reading the pack). Called from several threads at once.
  virtual std::optional<PageSourceData> ReadPageData(int pageIndex) const = 0;
};

// The path held in page data: the bytes up to the first zero byte.
std::string PagePathOf(const PageSourceData& data);

// True when the page file is there (a regular file).
bool PageFileExists(const std::string& path);

}  // namespace pagrin
