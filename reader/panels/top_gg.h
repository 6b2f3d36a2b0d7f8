// The top advertising panel on the tool bar: the advertising control with the TopConfig
// panel of the open issue. It handles no events; the tool bar talks to its control.
#pragma once

#include "reader/panels/ad_control_panel.h"

namespace pagrin {

class CTopGG : public AdControlPanel {
 public:
  // A hidden child of the tool bar.
  explicit CTopGG(QWidget* toolBar);
};

}  // namespace pagrin
