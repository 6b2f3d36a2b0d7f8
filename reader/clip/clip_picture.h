// The clipped picture: the region cut out of the spread's maximum-zoom image, with an
// optional caption band at the top and the service's caption lines drawn over it when the
// region asks for them.
#pragma once

#include <QColor>
#include <QImage>
#include <string>

#include "reader/clip/clip_texts.h"

namespace pagrin {

// The height of the caption band.
inline constexpr int kCaptionBand = 20;
// The picture's ground where nothing of the spread is copied.
inline const QColor kClipPictureGround(255, 243, 247);

// The service's two caption lines (its slogan and its web address).
inline constexpr char kCaptionLine1[] = "Tessaly 期刊阅读";
inline constexpr char kCaptionLine2[] = "www.tessaly.cn";

struct ClipPictureRequest {
  ClipShape shape = ClipShape::kRectangle;
  ClipRegion region;
  std::string caption;               // drawn in the band
  bool captionBand = false;          // a band of kCaptionBand pixels above the region
  QColor background{247, 243, 247};  // what lies outside a free outline
};

// The picture of the region of `maxZoom`: a rectangle between the region's first two
// points, or an outline's bounding box with only the inside of the outline (alternate
// filling) taken from the image. The region is kept to the image; a null image when
// nothing of it is left.
QImage MakeClipPicture(const QImage& maxZoom, const ClipPictureRequest& request);

}  // namespace pagrin
