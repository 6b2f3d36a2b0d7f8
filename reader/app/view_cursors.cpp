/*
 * Builds the view's cursors. Both zoom cursors are drawn antialiased on a transparent 32×32
 * pixmap: zoom in is a plus magnifier whose hot spot is the lens centre, and zoom out is an open
 * hand with a small minus magnifier at its lower right. The drag cursor is Qt's own open hand.
 */
#include "reader/app/view_cursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pagrin {
namespace {

constexpr int kSize = 32;

// A magnifier whose lens is centred at `centre`, with a plus or a minus sign.
void DrawMagnifier(QPainter& painter, QPointF centre, qreal radius, bool plus) {
  painter.setBrush(Qt::white);
  painter.setPen(QPen(Qt::black, 2));
  painter.drawEllipse(centre, radius, radius);
  // 0.7·radius on both axes is about 0.99·radius from the centre, so the handle starts at the rim.
  // For centre 11 and radius 8 it runs from (16.6, 16.6) to (23, 23).
  const QPointF handle = centre + QPointF(radius * 0.7, radius * 0.7);
  painter.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(handle, handle + QPointF(radius * 0.8, radius * 0.8));
  painter.setPen(QPen(Qt::black, 2));
  const qreal arm = radius * 0.5;
  painter.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
  // The minus bar is always drawn; the plus adds the vertical one. With radius 8 each bar spans 7
  // to 15.
  if (plus) painter.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
}

// An open hand: a palm with four fingers and a thumb.
void DrawHand(QPainter& painter) {
  QPainterPath hand;
  hand.addRoundedRect(QRectF(8, 12, 14, 14), 4, 4);
  for (int finger = 0; finger < 4; ++finger)
    hand.addRoundedRect(QRectF(8 + finger * 3.6, 3 + (finger % 3 == 0 ? 2 : 0), 3.2, 12), 1.6, 1.6);
  hand.addRoundedRect(QRectF(3, 13, 7, 3.2), 1.6, 1.6);
  painter.setBrush(Qt::white);
  painter.setPen(QPen(Qt::black, 1));
  // simplified merges the overlapping rectangles into one outline, so their inner edges are not
  // stroked.
  painter.drawPath(hand.simplified());
}

QPixmap Canvas() {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

}  // namespace

QCursor ZoomInCursor() {
  QPixmap pixmap = Canvas();
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawMagnifier(painter, QPointF(11, 11), 8, true);
  // The painter is ended before the pixmap goes into the cursor.
  painter.end();
  return QCursor(pixmap, 11, 11);
}

QCursor ZoomOutCursor() {
  QPixmap pixmap = Canvas();
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  DrawHand(painter);
  // Drawn after the hand, so the lens covers the palm's lower right corner.
  DrawMagnifier(painter, QPointF(22, 22), 5, false);
  painter.end();
  // The hot spot (15, 15) lies inside the palm (x 8–22, y 12–26), not on the small lens.
  return QCursor(pixmap, 15, 15);
}

QCursor DragCursor() { return QCursor(Qt::OpenHandCursor); }

}  // namespace pagrin
