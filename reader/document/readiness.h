// Whether a pack that may still be downloading can be opened yet, and how far it has come.
//
// A pack with its pages inside (type 121) is ready once its first 48 KiB, its leading part
// (header, directory and the first two pages) and an extra room after it are present; a
// complete file (as long as the header's total length and present throughout) is ready too,
// also when its leading length is out of bounds or the room lies past its end. A pack whose
// pages are files beside it is ready once its first two page files (the only one, for a
// pack of one page) and their markers are there.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/pack_format.h"
#include "reader/document/presence.h"

namespace pagrin {

// The largest leading length that is tested part by part.
inline constexpr std::int64_t kMaxLeadingLength = 10 * 1024 * 1024;

struct Readiness {
  bool ready = false;
  bool reportProgress = true;  // false: nothing to report this time
  int progress = 0;            // 0..100, or -1 when ready
  bool badFormat = false;      // the pack can never be read
  bool headerTaken = false;    // `header` holds the pack's header values
  kxw::PackHeader header{};
};

// The extra room a type-121 pack needs past its leading length L: none for 2 pages or fewer,
// else 122,880 bytes when the total length exceeds L + 122,880, otherwise 3,072.
std::int64_t ExtraRoom(std::int64_t leadingLength, std::int32_t pageCount,
                       std::int64_t totalLength);

// Whether [0, totalLength) of the pack is present; none while that is not known yet. The
// document reads a whole pack on a thread of its own.
using CompleteFileQuery =
    std::function<std::optional<bool>(const std::string& packPath, std::int64_t totalLength)>;

// Checks the pack at `packPath` (lying in `packFolder`, where its page files are). With
// `known` (kept from one check of the pack to the next), blocks found present once are not
// read again, so that repeated checks of a growing pack stay cheap. With `completeFile`, a
// pack whose leading length is out of bounds asks it whether the whole pack is there
// (without, the check reads the whole pack itself).
Readiness CheckPackReadiness(const std::string& packPath, const std::string& packFolder,
                             KnownBlocks* known = nullptr,
                             const CompleteFileQuery& completeFile = {});

}  // namespace pagrin
