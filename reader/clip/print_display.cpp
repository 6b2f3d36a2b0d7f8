#include "reader/clip/print_display.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace pagrin {

bool PrintDisplay(QPrinter& printer, const QImage& display, QSize visible) {
  printer.setFullPage(false);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  QRect source = display.rect();
  if (visible.isValid()) source &= QRect(QPoint(0, 0), visible);
  if (!display.isNull() && !source.isEmpty()) {
    // One screen pixel is far smaller than a printer dot at the printer's resolution: the
    // image fills the printable area as far as its proportions allow.
    const QRect area = painter.viewport();
    const QSize size = source.size().scaled(area.size(), Qt::KeepAspectRatio);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(area.topLeft(), size), display, source);
  }
  return painter.end();
}

bool PrintWithDialog(QWidget* parent, const QImage& display, QSize visible) {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  return PrintDisplay(printer, display, visible);
}

}  // namespace pagrin
