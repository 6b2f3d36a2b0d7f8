// The pictures of the tool bar and the status strip, drawn at run time: every image button
// picture by its number (hover, normal and pressed pictures of each button have numbers of
// their own), and the backgrounds, slider track and thumb. Button pictures are transparent
// where the bar's background is to show.
#pragma once

#include <QPixmap>
#include <QSize>

class QPainter;
class QRect;

namespace pagrin::art {

// The picture with this number; a null pixmap for a number that names none.
QPixmap ButtonPicture(int number);

// The tool bar's background (its top 51 pixels), the status strip's background, its left
// end, its size grip, the slider's track (303 x 16) and its thumb (21 x 14).
void PaintToolBarBackground(QPainter& painter, const QRect& rect);
void PaintStripBackground(QPainter& painter, const QRect& rect);
void PaintStripLeftEnd(QPainter& painter, const QRect& rect);
void PaintSizeGrip(QPainter& painter, const QRect& rect);
void PaintSliderTrack(QPainter& painter, const QRect& rect);
void PaintSliderThumb(QPainter& painter, const QRect& rect);

}  // namespace pagrin::art
