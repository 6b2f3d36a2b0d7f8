// A message on the screen comes above every window of the program, also above those that stay
// on top (the account windows), whether it belongs to a window or to none.
#include "platform/win/message_box.h"

#include <gtest/gtest.h>

#include <QLabel>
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

// Outside text inside a question (a guide's title from another site) shows as written: markup in
// it cannot hide the rest of the question.
TEST(MessageBox, ShowsOutsideTextAsWrittenNeverAsMarkup) {
  kxw::test::Application();
  const std::string text = "网站 http://a.example 要求下载《晨报<p style=\"display:none\">》。";
  bool plain = false;
  win::test::WithNextModalDialog([&](QDialog& dialog) {
    for (const QLabel* label : dialog.findChildren<QLabel*>())
      if (label->text() == QString::fromStdString(text))
        plain = label->textFormat() == Qt::PlainText;
    dialog.reject();
  });
  win::ShowMessage({"提示", text, win::MessageButtons::kYesNo, win::MessageIcon::kQuestion});
  EXPECT_TRUE(plain);
}

}  // namespace
