// Cutting out a finished clip: the region that the clipping panel reported is cut out of
// the current spread's maximum-zoom image, saved as a bitmap file in the clip folder and,
// when the panel's options ask for it, opened on the desktop.
#pragma once

#include <QColor>
#include <QImage>
#include <string>

#include "reader/clip/clip_outline.h"

class QWidget;

namespace pagrin {

// The message when the maximum-zoom image is not ready (also for the panel's picture
// request), and the one for a region without enough fields or points.
inline constexpr char kClipImageNotReady[] =
    "图片无法获取,请等待1-3分钟后再裁剪,或者先关闭阅读器后重新打开刊物再获取.";
inline constexpr char kClipBadRegion[] = "裁剪数据点错误,请重新裁剪!";

// The four texts of the clipping panel's "done" event, in their order.
struct ClipPanelTexts {
  std::string caption;  // drawn in the caption band
  std::string region;   // the region in maximum-zoom image coordinates
  std::string file;     // the file the control asks for (only its name is used)
  std::string options;  // "AUTOOUT": a caption band; "AUTOOPEN": open the file afterwards
};

enum class ClipCutStatus { kSaved, kImageNotReady, kBadRegion, kEmptyRegion, kNotWritten };

struct ClipCutResult {
  ClipCutStatus status = ClipCutStatus::kNotWritten;
  std::string path;  // the file written
  bool opened = false;
};

// The whole cut. A null `maxZoom` means the image is not ready. The user is told of a
// missing image and of a bad rectangle region (an outline's region with too few fields is
// dropped silently); an empty region or a file that cannot be written is dropped silently.
// Only the file written is ever opened.
ClipCutResult CutOutClip(const QImage& maxZoom, ClipShape shape, const ClipPanelTexts& texts,
                         const std::string& clipFolder, QColor background,
                         QWidget* messageParent = nullptr);

}  // namespace pagrin
