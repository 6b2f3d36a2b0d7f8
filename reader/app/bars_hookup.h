// The frame's two bars joined: the status strip's page buttons share the tool bar's commands,
// and the strip follows the bar's full-screen state and the notices of the bar's top panel.
// The bars themselves know only what is below them: the strip the bar, the bar neither.
#pragma once

class CStatuEx;
class CToolEx;

namespace pagrin {
class ReaderCommands;
}  // namespace pagrin

// Connects both bars to the view's commands (may be null) and the strip to the bar.
void ConnectBars(CToolEx& toolBar, CStatuEx& statusStrip, pagrin::ReaderCommands* commands);
