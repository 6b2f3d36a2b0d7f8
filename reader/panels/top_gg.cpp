/*
 * Builds the hidden top advertising panel as a plain tool bar child.
 */
#include "reader/panels/top_gg.h"

namespace pagrin {

CTopGG::CTopGG(QWidget* toolBar) : AdControlPanel(toolBar, Qt::Widget) {
  setObjectName(QStringLiteral("topPanel"));
  hide();
}

}  // namespace pagrin
