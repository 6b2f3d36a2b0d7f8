// The reader's help texts, shared by the help panel and the first-run tips.
#pragma once

namespace pagrin::help {

inline constexpr char kReadingTip[] = "阅读方式小提示：想看哪就点哪，选择性的阅读是最好的。";
inline constexpr char kShortHelp[] = "简易帮助：";
inline constexpr char kTurnLeft[] = "向左翻页：将鼠标移动到屏幕的左边，按下鼠标右键，即可翻页。";
inline constexpr char kTurnRight[] = "向右翻页：将鼠标移动到屏幕的右边，按下鼠标右键，即可翻页。";
inline constexpr char kTurnLeftKey[] = "或者按PageDown键。";
inline constexpr char kTurnRightKey[] = "或者按PageUp键。";
inline constexpr char kZoomIn[] = "放大：将鼠标移动到您想看的地方，点击鼠标左键，即可放大。";
inline constexpr char kZoomOut[] = "缩小：将鼠标移动到版页的任何一个地方，点击鼠标左键，即可缩小。";
inline constexpr char kZoomKey[] = "或者按Enter键。";
inline constexpr char kDrag1[] =
    "拖动：将鼠标移动到您想看的地方，按下鼠标左键不放，移动鼠标即可拖动，";
inline constexpr char kDrag2[] = "再放开鼠标左键，即可完成拖动。";
inline constexpr char kDragKey[] = "或者按下键盘上的上下左右方向键。";
// The service's owner and web address lines.
inline constexpr char kOwnerLine[] = "Tessaly 期刊阅读服务";
inline constexpr char kAddressLine[] = "网址：www.tessaly.cn";

}  // namespace pagrin::help
