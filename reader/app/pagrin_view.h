// The reading view in the frame's middle row. A placeholder: the reading view and its wait
// panel are filled in by later work; the frame already calls these.
#pragma once

#include <QWidget>

class CPagrinView : public QWidget {
 public:
  explicit CPagrinView(QWidget* parent = nullptr);

  // Shows the wait panel with the controls disabled.
  void BeginWaiting();
  // Centres the wait panel again after the frame moved.
  void CentreWaitPanel();
};
