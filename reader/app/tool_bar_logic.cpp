/*
 * Tool bar rules kept apart from widgets. FixedPlace lays the overflow table out left to right
 * from x 116, and FirstHiddenEntry walks those places to find the first entry crossing width minus
 * 85. OverflowMenu turns that index into menu entries. ReadTipFlags and WriteTipFlags handle the
 * ten-byte tip file with POSIX calls.
 */
#include "reader/app/tool_bar_logic.h"

#include <fcntl.h>
#include <unistd.h>

namespace pagrin::toolbar {
namespace {

constexpr int kTop = 3;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 45;
constexpr int kSeparatorWidth = 8;
constexpr int kFirstButtonX = 116;
constexpr int kOverflowRoom = 85;

}  // namespace

// Widths accumulate in table order: kOpen sits at x 116 (width 50), kSeparator1 at 166 (width 8)
// and kPrevious at 174. A button not in the table gets an empty, invalid rectangle.
QRect FixedPlace(int button) {
  if (button == kWebSite) return QRect(6, kTop, 104, kButtonHeight);
  int x = kFirstButtonX;
  for (const OverflowEntry& entry : kOverflowTable) {
    const bool separator = entry.button == kSeparator1 || entry.button == kSeparator2;
    const int width = separator ? kSeparatorWidth : kButtonWidth;
    if (entry.button == button) return QRect(x, kTop, width, kButtonHeight);
    x += width;
  }
  return {};
}

QRect RightPlace(int button, int width) {
  switch (button) {
    case kClose:
      // At width 800 the close button starts at x 781, and each window button is 16 further left.
      return QRect(width - 19, 8, 16, 12);
    case kFullScreen:
      return QRect(width - 35, 8, 16, 12);
    case kMinimise:
      return QRect(width - 51, 8, 16, 12);
    case kOverflow:
      return QRect(width - 86, 8, 16, 12);
    default:
      return {};
  }
}

int FirstHiddenEntry(int width) {
  for (std::size_t i = 0; i < kOverflowTable.size(); ++i) {
    const QRect place = FixedPlace(kOverflowTable[i].button);
    // The places only grow, so every entry after the found one is hidden too. At width 500 the
    // limit is 415; kClip ends at 432, so the answer is 7. At width 600 help ends at 482, within
    // 515, so the answer is −1.
    if (place.x() + place.width() > width - kOverflowRoom) return static_cast<int>(i);
  }
  return -1;
}

std::vector<OverflowEntry> OverflowMenu(int first) {
  std::vector<OverflowEntry> items;
  // A negative index starts at the end and gives an empty menu. Separators are left out by their
  // text, not their id.
  for (std::size_t i = first < 0 ? kOverflowTable.size() : std::size_t(first);
       i < kOverflowTable.size(); ++i)
    if (std::string_view(kOverflowTable[i].text) != kSeparatorText)
      items.push_back(kOverflowTable[i]);
  return items;
}

TipFlags ReadTipFlags(const std::string& path) {
  TipFlags flags = kNewTipFlags;
  // O_CREAT makes a missing file, which then reads 0 bytes and keeps every default.
  const int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (file < 0) return flags;
  // A short read replaces only the first n bytes, and the defaults stay in the rest. A failed read
  // restores all ten defaults.
  const ssize_t n = read(file, flags.data(), flags.size());
  if (n < 0) flags = kNewTipFlags;
  close(file);
  return flags;
}

bool WriteTipFlags(const std::string& path, const TipFlags& flags) {
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (file < 0) return false;
  // pwrite writes at offset 0 without truncating, so a longer file keeps its trailing bytes. The
  // result is true only when all ten bytes were written and close succeeded.
  const bool written = pwrite(file, flags.data(), flags.size(), 0) == ssize_t(flags.size());
  return close(file) == 0 && written;
}

}  // namespace pagrin::toolbar
