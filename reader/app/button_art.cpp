/*
 * Draws the frame's button pictures and bar backgrounds in code, at fixed pixel sizes.
 * ButtonPicture looks up a picture number in kPictures, which pairs it with a glyph and a state,
 * and Draw paints that pair. SizeOf fixes the pixmap, PaintPlate lays the hover or pressed plate,
 * a Paint helper draws the glyph on coordinates written for that size, and PaintLabel adds the
 * caption from LabelOf. The remaining public functions paint backgrounds, a size grip and a slider
 * straight onto the caller's painter.
 */
#include "reader/app/button_art.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <array>

#include "reader/panels/reader_fonts.h"

namespace pagrin::art {
namespace {

enum class Glyph {
  kLogo,
  kOpen,
  kPrevious,
  kNext,
  kZoomIn,
  kZoomOut,
  kClip,
  kClipSend,
  kHelp,
  kOverflow,
  kMinimise,
  kRestore,   // shown while in full screen
  kMaximise,  // shown while not in full screen
  kClose,
  kSeparator,
  kStripPrevious,
  kStripNext,
  kStripSettings,
};

enum class State { kNormal, kHover, kPressed };

struct Picture {
  int number;
  Glyph glyph;
  State state;
};

// The only numbers ButtonPicture accepts. The search is linear and takes the first match, so a
// number listed twice shows only its first entry. The separator has a normal picture only.
constexpr std::array kPictures = {
    Picture{2149, Glyph::kLogo, State::kNormal},
    Picture{2150, Glyph::kLogo, State::kHover},
    Picture{2151, Glyph::kLogo, State::kPressed},
    Picture{101, Glyph::kOpen, State::kNormal},
    Picture{152, Glyph::kOpen, State::kHover},
    Picture{151, Glyph::kOpen, State::kPressed},
    Picture{153, Glyph::kPrevious, State::kNormal},
    Picture{155, Glyph::kPrevious, State::kHover},
    Picture{154, Glyph::kPrevious, State::kPressed},
    Picture{156, Glyph::kNext, State::kNormal},
    Picture{158, Glyph::kNext, State::kHover},
    Picture{157, Glyph::kNext, State::kPressed},
    Picture{164, Glyph::kZoomIn, State::kNormal},
    Picture{163, Glyph::kZoomIn, State::kHover},
    Picture{161, Glyph::kZoomIn, State::kPressed},
    Picture{162, Glyph::kZoomOut, State::kNormal},
    Picture{160, Glyph::kZoomOut, State::kHover},
    Picture{159, Glyph::kZoomOut, State::kPressed},
    Picture{2159, Glyph::kClip, State::kNormal},
    Picture{2160, Glyph::kClip, State::kHover},
    Picture{2161, Glyph::kClip, State::kPressed},
    Picture{2162, Glyph::kClipSend, State::kNormal},
    Picture{2164, Glyph::kClipSend, State::kHover},
    Picture{2163, Glyph::kClipSend, State::kPressed},
    Picture{165, Glyph::kHelp, State::kNormal},
    Picture{167, Glyph::kHelp, State::kHover},
    Picture{166, Glyph::kHelp, State::kPressed},
    Picture{187, Glyph::kOverflow, State::kNormal},
    Picture{188, Glyph::kOverflow, State::kHover},
    Picture{189, Glyph::kOverflow, State::kPressed},
    Picture{168, Glyph::kMinimise, State::kNormal},
    Picture{170, Glyph::kMinimise, State::kHover},
    Picture{169, Glyph::kMinimise, State::kPressed},
    Picture{176, Glyph::kRestore, State::kNormal},
    Picture{175, Glyph::kRestore, State::kHover},
    Picture{174, Glyph::kRestore, State::kPressed},
    Picture{173, Glyph::kMaximise, State::kNormal},
    Picture{172, Glyph::kMaximise, State::kHover},
    Picture{171, Glyph::kMaximise, State::kPressed},
    Picture{177, Glyph::kClose, State::kNormal},
    Picture{179, Glyph::kClose, State::kHover},
    Picture{178, Glyph::kClose, State::kPressed},
    Picture{180, Glyph::kSeparator, State::kNormal},
    Picture{2137, Glyph::kStripPrevious, State::kNormal},
    Picture{2139, Glyph::kStripPrevious, State::kHover},
    Picture{2138, Glyph::kStripPrevious, State::kPressed},
    Picture{2141, Glyph::kStripNext, State::kNormal},
    Picture{2140, Glyph::kStripNext, State::kHover},
    Picture{2142, Glyph::kStripNext, State::kPressed},
    Picture{3140, Glyph::kStripSettings, State::kNormal},
    Picture{3141, Glyph::kStripSettings, State::kHover},
    Picture{3142, Glyph::kStripSettings, State::kPressed},
};

// kInk draws outlines and icon bodies, kAccent the highlights (magnifier sign, send scissors, logo
// name), kLabel the captions.
const QColor kInk(58, 68, 132);
const QColor kAccent(214, 84, 36);
const QColor kLabel(52, 52, 70);

// Every coordinate in Draw and its helpers is written for these sizes, so changing a size means
// moving that glyph's drawing too. The default 50x45 covers the main tool buttons, with the icon
// above a caption band from y 28.
QSize SizeOf(Glyph glyph) {
  switch (glyph) {
    case Glyph::kLogo:
      return {104, 45};
    case Glyph::kOverflow:
    case Glyph::kMinimise:
    case Glyph::kRestore:
    case Glyph::kMaximise:
    case Glyph::kClose:
      return {16, 12};
    case Glyph::kSeparator:
      return {8, 45};
    case Glyph::kStripPrevious:
    case Glyph::kStripNext:
    case Glyph::kStripSettings:
      return {64, 20};
    default:
      return {50, 45};
  }
}

// The logo, window buttons, overflow and separator get an empty string; only the strip and default
// branches of Draw paint a caption at all.
const char* LabelOf(Glyph glyph) {
  switch (glyph) {
    case Glyph::kOpen:
      return "打开";
    case Glyph::kPrevious:
      return "上一页";
    case Glyph::kNext:
      return "下一页";
    case Glyph::kZoomIn:
      return "放大";
    case Glyph::kZoomOut:
      return "缩小";
    case Glyph::kClip:
      return "剪报";
    case Glyph::kClipSend:
      return "完成";
    case Glyph::kHelp:
      return "帮助";
    case Glyph::kStripPrevious:
      return "上一版";
    case Glyph::kStripNext:
      return "下一版";
    case Glyph::kStripSettings:
      return "设置";
    default:
      return "";
  }
}

// A bold face for Latin letters only.
QFont LatinFont(const char* family, int pixels, bool italic) {
  QFont font(QString::fromLatin1(family));
  font.setPixelSize(pixels);
  font.setBold(true);
  font.setItalic(italic);
  return font;
}

// The rounded plate behind a hovered or pressed button.
void PaintPlate(QPainter& p, const QRectF& rect, State state, qreal radius) {
  // The normal state leaves the painter's pen and brush untouched; the other states leave theirs
  // set, so each caller sets its own before drawing the glyph.
  if (state == State::kNormal) return;
  QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
  if (state == State::kHover) {
    fill.setColorAt(0, QColor(255, 255, 255, 235));
    fill.setColorAt(1, QColor(226, 232, 250, 235));
    p.setPen(QPen(QColor(150, 160, 210), 1));
  } else {
    fill.setColorAt(0, QColor(196, 204, 236));
    fill.setColorAt(1, QColor(222, 226, 246));
    p.setPen(QPen(QColor(110, 120, 180), 1));
  }
  p.setBrush(fill);
  // The half-pixel inset puts the 1-pixel antialiased border on pixel centres inside the pixmap;
  // on the rect's own edge half the stroke would be clipped.
  p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// A filled disc of radius size with a white triangle on it. With size 10 and left, d is -1: the
// tip sits 4.5 left of centre and the base 2.5 right of it, from 5 above to 5 below.
void PaintArrow(QPainter& p, QPointF centre, qreal size, bool left, QColor colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(centre, size, size);
  QPainterPath arrow;
  const qreal d = left ? -1 : 1;
  arrow.moveTo(centre + QPointF(d * size * 0.45, 0));
  arrow.lineTo(centre + QPointF(-d * size * 0.25, -size * 0.5));
  arrow.lineTo(centre + QPointF(-d * size * 0.25, size * 0.5));
  arrow.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(arrow);
}

// The lens is centred 2 up and left of c with radius 7, the handle runs to the lower right, and
// the accent bar crosses the lens centre (x -6 to 2); plus adds the matching vertical bar.
void PaintMagnifier(QPainter& p, QPointF centre, bool plus) {
  p.setBrush(QColor(236, 242, 255));
  p.setPen(QPen(kInk, 2.4));
  p.drawEllipse(centre + QPointF(-2, -2), 7, 7);
  p.setPen(QPen(kInk, 3.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(centre + QPointF(3.2, 3.2), centre + QPointF(8.5, 8.5));
  p.setPen(QPen(kAccent, 2.2, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(centre + QPointF(-6, -2), centre + QPointF(2, -2));
  if (plus) p.drawLine(centre + QPointF(-2, -6), centre + QPointF(-2, 2));
}

// Around c at (25,15) the folder covers x 15 to 37 and y 8 to 23, clear of the caption band that
// starts at y 28.
void PaintFolder(QPainter& p, QPointF c) {
  QPainterPath back;
  back.moveTo(c + QPointF(-10, -7));
  back.lineTo(c + QPointF(-4, -7));
  back.lineTo(c + QPointF(-2, -5));
  back.lineTo(c + QPointF(9, -5));
  back.lineTo(c + QPointF(9, 8));
  back.lineTo(c + QPointF(-10, 8));
  back.closeSubpath();
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(246, 206, 110));
  p.drawPath(back);
  QPainterPath front;
  front.moveTo(c + QPointF(-10, 8));
  front.lineTo(c + QPointF(-7, -1));
  front.lineTo(c + QPointF(12, -1));
  front.lineTo(c + QPointF(9, 8));
  front.closeSubpath();
  p.setBrush(QColor(252, 226, 150));
  p.drawPath(front);
}

void PaintScissors(QPainter& p, QPointF c, bool send) {
  p.setPen(QPen(send ? kAccent : kInk, 2.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c + QPointF(-8, -9), c + QPointF(5, 4));
  p.drawLine(c + QPointF(8, -9), c + QPointF(-5, 4));
  // The plate leaves its gradient brush set; without this the finger rings would be filled.
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(c + QPointF(-6.5, 6.5), 3.4, 3.4);
  p.drawEllipse(c + QPointF(6.5, 6.5), 3.4, 3.4);
  // The send picture draws the blades in the accent colour and adds a green tick at the upper
  // right.
  if (send) {
    p.setPen(QPen(QColor(40, 150, 60), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({c + QPointF(4, -10), c + QPointF(7, -7), c + QPointF(12, -12)}));
  }
}

void PaintHelp(QPainter& p, QPointF c) {
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawEllipse(c, 10, 10);
  p.setPen(Qt::white);
  p.setFont(LatinFont("DejaVu Sans", 15, false));
  p.drawText(QRectF(c.x() - 10, c.y() - 10, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
}

void PaintLogo(QPainter& p, const QRectF& r) {
  // A small open book and the service's name.
  const QPointF c(r.left() + 18, r.center().y());
  QPainterPath book;
  book.moveTo(c + QPointF(0, -7));
  book.cubicTo(c + QPointF(-4, -10), c + QPointF(-9, -10), c + QPointF(-12, -8));
  book.lineTo(c + QPointF(-12, 9));
  book.cubicTo(c + QPointF(-9, 7), c + QPointF(-4, 7), c + QPointF(0, 10));
  book.cubicTo(c + QPointF(4, 7), c + QPointF(9, 7), c + QPointF(12, 9));
  book.lineTo(c + QPointF(12, -8));
  book.cubicTo(c + QPointF(9, -10), c + QPointF(4, -10), c + QPointF(0, -7));
  book.closeSubpath();
  p.setPen(QPen(kInk, 1.4));
  p.setBrush(QColor(255, 250, 240));
  p.drawPath(book);
  p.drawLine(c + QPointF(0, -7), c + QPointF(0, 10));
  p.setPen(kAccent);
  p.setFont(LatinFont("DejaVu Serif", 17, true));
  // The name takes the rect minus its bottom 12 pixels, centred vertically; for the 104x45 logo
  // that is x 34 to 102, y 0 to 33, and the caption below takes y 28 to 42.
  p.drawText(QRectF(r.left() + 34, r.top(), r.width() - 36, r.height() - 12),
             Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tessaly"));
  p.setPen(kLabel);
  p.setFont(SongFont(11));
  p.drawText(QRectF(r.left() + 34, r.bottom() - 17, r.width() - 36, 14), Qt::AlignLeft,
             QStringLiteral("期刊阅读"));
}

// One pen serves minimise, maximise and restore; close and overflow swap in round-capped pens of
// their own. Other glyphs draw nothing.
void PaintWindowGlyph(QPainter& p, Glyph glyph, const QRectF& r) {
  const QPointF c = r.center();
  p.setPen(QPen(kInk, 1.4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case Glyph::kMinimise:
      p.drawLine(c + QPointF(-4, 3), c + QPointF(4, 3));
      break;
    case Glyph::kMaximise:
      p.drawRect(QRectF(c.x() - 4, c.y() - 3.5, 8, 7));
      break;
    // A front window at lower left, then only the visible top and right edges of the one behind,
    // ending on the front's edges so the back frame never crosses it.
    case Glyph::kRestore:
      p.drawRect(QRectF(c.x() - 4.5, c.y() - 1.5, 6.5, 5));
      p.drawPolyline(QPolygonF({c + QPointF(-2, -1.5), c + QPointF(-2, -4), c + QPointF(4.5, -4),
                                c + QPointF(4.5, 1), c + QPointF(2, 1)}));
      break;
    case Glyph::kClose:
      p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(c + QPointF(-3.5, -3.5), c + QPointF(3.5, 3.5));
      p.drawLine(c + QPointF(3.5, -3.5), c + QPointF(-3.5, 3.5));
      break;
    case Glyph::kOverflow:
      p.setPen(QPen(kInk, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({c + QPointF(-5, -3), c + QPointF(-2, 0), c + QPointF(-5, 3)}));
      p.drawPolyline(QPolygonF({c + QPointF(0, -3), c + QPointF(3, 0), c + QPointF(0, 3)}));
      break;
    default:
      break;
  }
}

void PaintLabel(QPainter& p, const QRectF& r, const char* text) {
  p.setPen(kLabel);
  p.setFont(SongFont(12));
  p.drawText(r, Qt::AlignCenter, QString::fromUtf8(text));
}

QPixmap Draw(const Picture& picture) {
  const QSize size = SizeOf(picture.glyph);
  QPixmap pixmap(size);
  // A new QPixmap's contents are undefined, so it is cleared before the plates and glyphs leave
  // corners unpainted.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRectF r(QPointF(0, 0), QSizeF(size));
  // Pressed pictures shift glyph and caption one pixel down and right; each branch translates
  // after its plate, so the plate stays put.
  const QPointF nudge = picture.state == State::kPressed ? QPointF(1, 1) : QPointF(0, 0);

  switch (picture.glyph) {
    // Two 1-pixel lines, dark then white, at half-pixel x so each fills exactly one column (3 and
    // 4) without antialiasing blur.
    case Glyph::kSeparator:
      p.setPen(QColor(196, 188, 204));
      p.drawLine(QPointF(3.5, 8), QPointF(3.5, 40));
      p.setPen(QColor(255, 255, 255));
      p.drawLine(QPointF(4.5, 8), QPointF(4.5, 40));
      break;
    case Glyph::kLogo:
      PaintPlate(p, r, picture.state, 5);
      p.translate(nudge);
      PaintLogo(p, r);
      break;
    case Glyph::kOverflow:
    case Glyph::kMinimise:
    case Glyph::kRestore:
    case Glyph::kMaximise:
    case Glyph::kClose:
      PaintPlate(p, r, picture.state, 2);
      // When hovered or pressed, close covers its plate with opaque red; only the nudge then tells
      // pressed from hover.
      if (picture.glyph == Glyph::kClose && picture.state != State::kNormal) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 70, 60));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
      }
      p.translate(nudge);
      PaintWindowGlyph(p, picture.glyph, r);
      break;
    case Glyph::kStripPrevious:
    case Glyph::kStripNext:
    case Glyph::kStripSettings: {
      // Strip buttons are 64x20: icon centred at (13,10), caption in x 22 to 62.
      PaintPlate(p, r.adjusted(1, 1, -1, -1), picture.state, 3);
      p.translate(nudge);
      const QPointF c(13, 10);
      if (picture.glyph == Glyph::kStripSettings) {
        p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
        // Four 12-pixel lines through the centre at 0, 45, 90 and 135 degrees make eight spokes;
        // save and restore keep each rotation from adding to the next, and the hub drawn after
        // hides the crossing.
        for (int i = 0; i < 4; ++i) {
          p.save();
          p.translate(c);
          p.rotate(45 * i);
          p.drawLine(QPointF(-6, 0), QPointF(6, 0));
          p.restore();
        }
        p.setBrush(QColor(240, 236, 248));
        p.setPen(QPen(kInk, 1.6));
        p.drawEllipse(c, 3.6, 3.6);
      } else {
        PaintArrow(p, c, 6.5, picture.glyph == Glyph::kStripPrevious, kInk);
      }
      PaintLabel(p, QRectF(22, 0, 40, 20), LabelOf(picture.glyph));
      break;
    }
    default: {
      // The icon centre (25,15) is the horizontal middle of the 50-pixel width; the caption band
      // below runs y 28 to 43.
      PaintPlate(p, r.adjusted(1, 1, -1, -1), picture.state, 4);
      p.translate(nudge);
      const QPointF c(25, 15);
      switch (picture.glyph) {
        case Glyph::kOpen:
          PaintFolder(p, c);
          break;
        case Glyph::kPrevious:
          PaintArrow(p, c, 10, true, kInk);
          break;
        case Glyph::kNext:
          PaintArrow(p, c, 10, false, kInk);
          break;
        case Glyph::kZoomIn:
          PaintMagnifier(p, c, true);
          break;
        case Glyph::kZoomOut:
          PaintMagnifier(p, c, false);
          break;
        case Glyph::kClip:
          PaintScissors(p, c, false);
          break;
        case Glyph::kClipSend:
          PaintScissors(p, c, true);
          break;
        case Glyph::kHelp:
          PaintHelp(p, c);
          break;
        default:
          break;
      }
      PaintLabel(p, QRectF(0, 28, 50, 15), LabelOf(picture.glyph));
      break;
    }
  }
  return pixmap;
}

}  // namespace

// Each call paints a new pixmap, nothing is cached; a number not in kPictures gives a null pixmap.
QPixmap ButtonPicture(int number) {
  for (const Picture& picture : kPictures)
    if (picture.number == number) return Draw(picture);
  return {};
}

// The border line lands on the rect's last row, since QRect's bottom is top plus height minus 1.
void PaintToolBarBackground(QPainter& painter, const QRect& rect) {
  QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
  fill.setColorAt(0, QColor(252, 250, 253));
  fill.setColorAt(0.55, QColor(240, 236, 244));
  fill.setColorAt(1, QColor(226, 220, 232));
  painter.fillRect(rect, fill);
  painter.setPen(QColor(188, 178, 198));
  painter.drawLine(rect.bottomLeft(), rect.bottomRight());
}

void PaintStripBackground(QPainter& painter, const QRect& rect) {
  QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
  fill.setColorAt(0, QColor(244, 240, 246));
  fill.setColorAt(1, QColor(226, 220, 232));
  painter.fillRect(rect, fill);
  painter.setPen(QColor(200, 192, 208));
  painter.drawLine(rect.topLeft(), rect.topRight());
}

// The white left-edge line starts one row down so the top border from PaintStripBackground stays
// intact.
void PaintStripLeftEnd(QPainter& painter, const QRect& rect) {
  PaintStripBackground(painter, rect);
  painter.setPen(QColor(255, 255, 255));
  painter.drawLine(rect.topLeft() + QPoint(0, 1), rect.bottomLeft());
}

// Six dots in a triangle toward the lower right: row 0 has column 2, row 1 columns 1 and 2, row 2
// all three, at 4-pixel steps from (7,7). Each 2x2 dark dot gets a white lower-right pixel.
void PaintSizeGrip(QPainter& painter, const QRect& rect) {
  PaintStripBackground(painter, rect);
  for (int row = 0; row < 3; ++row)
    for (int col = 2 - row; col < 3; ++col) {
      const QPoint at = rect.topLeft() + QPoint(7 + 4 * col, 7 + 4 * row);
      painter.fillRect(QRect(at, QSize(2, 2)), QColor(160, 150, 172));
      painter.fillRect(QRect(at + QPoint(1, 1), QSize(1, 1)), Qt::white);
    }
}

void PaintSliderTrack(QPainter& painter, const QRect& rect) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // save and restore keep the antialiasing hint, pen and brush out of the caller's painter. The
  // groove is 5 high and inset 10.5 each side; eleven ticks mark tenths, so a 221-pixel rect gives
  // a 200-pixel groove with ticks every 20.
  const QRectF groove(rect.left() + 10.5, rect.center().y() - 2.5, rect.width() - 21, 5);
  QLinearGradient fill(groove.topLeft(), groove.bottomLeft());
  fill.setColorAt(0, QColor(196, 190, 206));
  fill.setColorAt(1, QColor(236, 232, 240));
  painter.setPen(QPen(QColor(170, 162, 182), 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(groove, 2.5, 2.5);
  painter.setPen(QColor(190, 182, 200));
  for (int i = 0; i <= 10; ++i) {
    const qreal x = groove.left() + groove.width() * i / 10.0;
    painter.drawLine(QPointF(x, groove.bottom() + 2), QPointF(x, groove.bottom() + 4));
  }
  painter.restore();
}

void PaintSliderThumb(QPainter& painter, const QRect& rect) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
  fill.setColorAt(0, QColor(120, 134, 210));
  fill.setColorAt(1, QColor(62, 74, 150));
  painter.setPen(QPen(QColor(44, 52, 112), 1));
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  painter.setPen(QColor(220, 226, 255));
  const qreal cx = rect.left() + rect.width() / 2.0;
  for (int i = -1; i <= 1; ++i)
    painter.drawLine(QPointF(cx + 3 * i, rect.top() + 4), QPointF(cx + 3 * i, rect.bottom() - 3));
  painter.restore();
}

}  // namespace pagrin::art
