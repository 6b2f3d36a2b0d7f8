// How a channel page's address is built and split over the page hosts.
#pragma once

#include <array>
#include <string>

namespace harrowen {

// The page address with the query block appended after "&" when the address already holds
// "?", else after "?".
std::string WithQueryBlock(const std::string& pageAddress, const std::string& linePar);

// The hosts tried for one page, in order: the page address's own host, then the four
// fallback page hosts; and the path asked of each.
struct PageTarget {
  std::array<std::string, 5> hosts;
  std::string path;  // the address with the query block, less its host part
};
PageTarget PageTargetFor(const std::string& pageAddress, const std::string& linePar,
                         const std::array<std::string, 4>& fallbackHosts);

}  // namespace harrowen
