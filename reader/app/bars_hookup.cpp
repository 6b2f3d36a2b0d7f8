/*
 * Joins the tool bar and status strip: both take the view's commands, the strip also takes the
 * bar, and the bar's full-screen and notice signals repaint or reload the strip.
 */
#include "reader/app/bars_hookup.h"

#include "reader/app/statu_ex.h"
#include "reader/app/tool_ex.h"

void ConnectBars(CToolEx& toolBar, CStatuEx& statusStrip, pagrin::ReaderCommands* commands) {
  toolBar.Connect(commands);
  statusStrip.Connect(commands, &toolBar);
  // Its size grip shows outside full screen only.
  QObject::connect(&toolBar, &CToolEx::fullScreenToggled, &statusStrip,
                   [&statusStrip] { statusStrip.update(); });
  QObject::connect(&toolBar, &CToolEx::noticesChanged, &statusStrip,
                   [&statusStrip] { statusStrip.ReloadNotices(); });
}
