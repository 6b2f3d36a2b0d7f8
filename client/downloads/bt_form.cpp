/*
 * Makes the centre its own top-level window, captioned and sized 647 by 415.
 */
#include "client/downloads/bt_form.h"

TBT_Form::TBT_Form(QWidget* owner) : QWidget(owner, Qt::Window) {
  setWindowTitle(QStringLiteral("下载中心_我的刊物"));
  resize(647, 415);
}
