// Printing what the reading view shows: the display image (the fit image, a zoomed window
// or the clipping overlay) on one page, scaled to the page's printable area with its
// proportions kept, in the area's top-left corner.
#pragma once

#include <QImage>
#include <QSize>

class QPrinter;
class QWidget;

namespace pagrin {

// Prints one page on a printer that is set up (a PDF file printer in tests). `visible` is
// the part of the display the view shows (its client size, from the top-left corner); an
// invalid size means the whole image. A null display prints an empty page. False when the
// printer cannot be started.
bool PrintDisplay(QPrinter& printer, const QImage& display, QSize visible = {});

// The print command: the print dialog, then PrintDisplay on the printer chosen. False when
// the dialog was cancelled or printing failed.
bool PrintWithDialog(QWidget* parent, const QImage& display, QSize visible = {});

}  // namespace pagrin
