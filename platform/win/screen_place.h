// Where a window opens on the screen.
#pragma once

class QWidget;

namespace win {

// Moves `window` to the middle of the primary screen: left = (screen width - window width) / 2,
// top likewise; a window not shown yet first takes the size its layout needs.
void CentreOnScreen(QWidget& window);

}  // namespace win
