// A message on the screen comes above every window of the program, also above those that stay
// on top (the account windows), whether it belongs to a window or to none.
#include "platform/win/message_box.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/win/tests/modal_dialogs.h"
#include "tests/support/qt_application.h"

namespace {

TEST(MessageBox, ComesAboveWindowsThatStayOnTop) {
  kxw::test::Application();
  QWidget onTop(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
  onTop.show();
  QWidget owner;
  owner.show();
  for (QWidget* parent : {static_cast<QWidget*>(nullptr), &owner}) {
    SCOPED_TRACE(parent ? "over a window" : "over no window");
    bool staysOnTop = false;
    win::test::WithNextModalDialog([&](QDialog& dialog) {
      staysOnTop = dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
      dialog.reject();
    });
    win::ShowMessage(
        {"提示", "请问是否退出系统？", win::MessageButtons::kYesNo, win::MessageIcon::kInformation},
        parent);
    EXPECT_TRUE(staysOnTop);
  }
}

}  // namespace
