// Windows that take web views after they are shown. The engine draws a view through a
// texture-based widget, and a window needs a native surface of another kind for it: when the
// first view comes into a window that is already on the screen, Qt destroys the window's
// native window and makes it again (the window vanishes for a moment, its id changes). A
// window prepared here before its first show gets that surface from the start. Main thread.
#pragma once

class QWidget;

namespace web {

// Call before `window` is first shown; it keeps a hidden, empty texture-based child.
void PrepareWindowForViews(QWidget* window);

}  // namespace web
