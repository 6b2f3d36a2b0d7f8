/*
 * Builds the clipped picture from the maximum-zoom image. RegionRect turns the request's region
 * into a rectangle kept within the image. MakeClipPicture copies that part onto a tinted ground
 * below an optional band, masking a free outline with its polygon, and then draws the caption
 * lines and the band's caption.
 */
#include "reader/clip/clip_picture.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include "reader/panels/reader_fonts.h"

namespace pagrin {
namespace {

// Draws one line with its cell's top-left corner at (x, y), turned by `tenths` of a degree
// counter-clockwise.
void DrawLine(QPainter& painter, const QString& text, int x, int y, int tenths, QColor colour) {
  painter.save();
  painter.translate(x, y);
  painter.rotate(-tenths / 10.0);
  painter.setPen(colour);
  // The baseline sits one ascent below the origin, so the translated point becomes the top-left of
  // the text's cell instead of its baseline.
  painter.drawText(QPoint(0, painter.fontMetrics().ascent()), text);
  painter.restore();
}

void DrawCaptionLines(QPainter& painter, ClipShape shape, int regionHeight) {
  const bool rectangle = shape == ClipShape::kRectangle;
  painter.setFont(rectangle ? SongFont(40, true, true) : SongFont(24, true, true));
  // A rectangle's lines are larger and turned 10 degrees, an outline's are smaller and turned 1
  // degree; both sit at 65% and 85% of the region's height, measured from the picture's top.
  const int tenths = rectangle ? 100 : 10;
  DrawLine(painter, QString::fromUtf8(kCaptionLine1), 10, static_cast<int>(0.65 * regionHeight),
           tenths, QColor(245, 206, 206));
  DrawLine(painter, QString::fromUtf8(kCaptionLine2), 20, static_cast<int>(0.85 * regionHeight),
           tenths, QColor(213, 215, 247));
}

// The part of the spread the picture shows.
QRect RegionRect(const QImage& maxZoom, const ClipPictureRequest& request) {
  QRect rect;
  if (request.shape == ClipShape::kRectangle) {
    if (request.region.points.size() < 2) return {};
    const QPoint a = request.region.points[0];
    const QPoint b = request.region.points[1];
    // The second point is exclusive: points (10, 20) and (30, 50), in either order, give a
    // rectangle 20 wide and 30 high starting at (10, 20).
    rect = QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
  } else {
    rect = request.region.box;
  }
  return rect.intersected(maxZoom.rect());
}

}  // namespace

QImage MakeClipPicture(const QImage& maxZoom, const ClipPictureRequest& request) {
  const QRect region = RegionRect(maxZoom, request);
  if (region.isEmpty()) return {};
  // With a band the picture is kCaptionBand pixels taller, and the spread is drawn starting that
  // far down.
  const int band = request.captionBand ? kCaptionBand : 0;
  QImage picture(region.width(), region.height() + band, QImage::Format_RGB32);
  picture.fill(kClipPictureGround);
  QPainter painter(&picture);

  if (request.shape == ClipShape::kRectangle) {
    painter.drawImage(QPoint(0, band), maxZoom, region);
  } else {
    // Only the inside of the outline comes from the spread; the rest of the bounding box
    // keeps the reader's background.
    QImage scratch(region.size(), QImage::Format_RGB32);
    scratch.fill(request.background);
    {
      QPainter inside(&scratch);
      QPainterPath outline;
      outline.setFillRule(Qt::OddEvenFill);
      outline.addPolygon(
          QPolygon(QList<QPoint>(request.region.points.begin(), request.region.points.end())));
      // Translating by the box's negative corner lets the polygon and the source be given in image
      // coordinates while they land at the scratch image's origin.
      inside.translate(-region.topLeft());
      inside.setClipPath(outline);
      inside.drawImage(region.topLeft(), maxZoom, region);
    }
    // The inner painter ended with its scope, so its drawing on the scratch image is finished
    // before the scratch image is drawn.
    painter.drawImage(QPoint(0, band), scratch);
  }

  if (request.region.captionLines) DrawCaptionLines(painter, request.shape, region.height());
  if (request.captionBand) {
    painter.setFont(SongFont(12, true, false));
    DrawLine(painter, QString::fromStdString(request.caption), 3, 3, 0, Qt::black);
  }
  return picture;
}

}  // namespace pagrin
