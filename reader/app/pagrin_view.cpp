#include "reader/app/pagrin_view.h"

CPagrinView::CPagrinView(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(200);
  setFocusPolicy(Qt::StrongFocus);
}

void CPagrinView::BeginWaiting() {}

void CPagrinView::CentreWaitPanel() {}
