// The tool bar's rules apart from its widgets: the buttons' places, which of them move into
// the overflow menu at a width, and the first-run tip flags of RunINI.Dat.
#pragma once

#include <QRect>
#include <array>
#include <string>
#include <vector>

namespace pagrin::toolbar {

// Button and command numbers.
enum Id : int {
  kOpen = 1001,
  kPrevious = 1002,
  kNext = 1003,
  kZoomIn = 1004,
  kZoomOut = 1005,
  kClip = 1006,
  kMinimise = 1007,
  kFullScreen = 1008,
  kClose = 1009,
  kSeparator1 = 1010,
  kSeparator2 = 1011,
  kHelp = 1012,
  kClipRectangle = 1013,
  kOverflow = 1014,
  kWebSite = 1015,
  kClipOutline = 21013,
};

inline constexpr char kSeparatorText[] = "分隔线";

struct OverflowEntry {
  int button;  // also the command of its menu item
  const char* text;
};

// The buttons that move into the overflow menu when the tool bar is too narrow, in order.
inline constexpr std::array<OverflowEntry, 9> kOverflowTable = {{
    {kOpen, "打开文件"},
    {kSeparator1, kSeparatorText},
    {kPrevious, "上一页"},
    {kNext, "下一页"},
    {kZoomIn, "放大"},
    {kZoomOut, "缩小"},
    {kSeparator2, kSeparatorText},
    {kClip, "剪报"},
    {kHelp, "帮助"},
}};

// The places of the buttons that do not follow the right edge (the web-site button and
// the buttons of the overflow table), in tool bar coordinates.
QRect FixedPlace(int button);

// The places of the window buttons and the overflow button at width `width`.
QRect RightPlace(int button, int width);

// The entries of kOverflowTable that no longer fit at width `width`: their right edge
// passes width - 85. Answers the index of the first of them, or -1 when all fit.
int FirstHiddenEntry(int width);

// The overflow menu from entry `first` on: (command, text), separators left out.
std::vector<OverflowEntry> OverflowMenu(int first);

// RunINI.Dat: ten bytes; byte n - 1 belongs to tip n: '1' the tip is still to be shown,
// 'A' it is not shown again.
using TipFlags = std::array<char, 10>;
inline constexpr TipFlags kNewTipFlags = {'1', '1', '1', '1', '1', '1', '1', '1', 0, 0};
inline constexpr char kTipPending = '1';
inline constexpr char kTipDone = 'A';

// Opens the file for reading and writing, creating it when missing, and reads up to ten
// bytes over kNewTipFlags. Errors are not reported: the defaults stand.
TipFlags ReadTipFlags(const std::string& path);
// Writes the ten bytes at the start of the file. False when it cannot be written.
bool WriteTipFlags(const std::string& path, const TipFlags& flags);

}  // namespace pagrin::toolbar
