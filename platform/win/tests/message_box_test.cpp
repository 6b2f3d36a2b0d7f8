// A message on the screen comes above every window of the program, also above those that stay
// on top (the account windows), whether it belongs to a window or to none; it is traced, and
// it waits for its answer, which other programs of the user can give through its window.
#include "platform/win/message_box.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

#include "platform/win/tests/modal_dialogs.h"
#include "platform/win/window_directory.h"
#include "tests/support/qt_application.h"
#include "tests/support/trace_recorder.h"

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

// However long its text, a box is never taller than its screen: its buttons stay in view, the
// whole text stays readable (it scrolls), and the default button is the one the message names.
TEST(MessageBox, NeverGrowsTallerThanItsScreen) {
  kxw::test::Application();
  std::string title;
  for (int i = 0; i < 250; ++i) title += "本网站是本服务的网站，请放心下载。";
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += "第" + std::to_string(i) + "行\n";
  const struct {
    std::string text;
    win::MessageButtons buttons;
    QString defaultCaption;  // empty: not looked at
  } cases[] = {
      {"网站 http://a.example 要求下载《" + title + "》。\n该网站不是本服务的网站，是否下载？",
       win::MessageButtons::kYesNoDefaultNo, QStringLiteral("否")},
      {lines + "最后一行", win::MessageButtons::kOk, QString()},
      {"短的问题", win::MessageButtons::kYesNoDefaultNo, QStringLiteral("否")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    bool inView = false, wholeText = false;
    QString defaultCaption;
    win::test::WithNextModalDialog([&](QDialog& dialog) {
      const QRect box = dialog.frameGeometry();
      inView = box.height() <= screen.height() && box.width() <= screen.width();
      for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        const QRect place(button->mapTo(&dialog, QPoint(0, 0)), button->size());
        inView = inView && button->isVisible() && dialog.rect().contains(place);
        if (button->isDefault()) defaultCaption = button->text();
      }
      for (const QLabel* label : dialog.findChildren<QLabel*>())
        wholeText = wholeText || label->text() == QString::fromStdString(c.text);
      dialog.reject();
    });
    win::ShowMessage({"提示", c.text, c.buttons, win::MessageIcon::kQuestion});
    EXPECT_TRUE(inView);
    EXPECT_TRUE(wholeText);
    if (!c.defaultCaption.isEmpty()) {
      EXPECT_EQ(defaultCaption, c.defaultCaption);
    }
  }
}

// A question worded with a line feed and a carriage return after each line (the exit question)
// shows every line at the box's left edge: no carriage return is left to show as a blank.
TEST(MessageBox, EveryLineStartsAtTheLeftEdge) {
  kxw::test::Application();
  QString shown;
  win::test::WithNextModalDialog([&](QDialog& dialog) {
    for (const QLabel* label : dialog.findChildren<QLabel*>())
      if (label->text().startsWith(QStringLiteral("请问"))) shown = label->text();
    dialog.reject();
  });
  win::ShowMessage({"提示", "请问是否退出系统？\n\r\n\r选择“是”为退出\n\r选择“否”为最小化界面",
                    win::MessageButtons::kYesNo, win::MessageIcon::kInformation});
  EXPECT_EQ(shown.toStdString(), "请问是否退出系统？\n\n选择“是”为退出\n选择“否”为最小化界面");
}

// The box is a window of class "#32770" with the message's title while it shows: WM_COMMAND
// with a button's id clicks that button, an id the box does not have leaves it asking, and
// WM_CLOSE closes it as its escape does. An environment variable that once answered every
// message with its first button answers nothing.
TEST(MessageBox, WaitsUntilItsWindowIsAnsweredAsOnWindows) {
  kxw::test::Application();
  setenv("KXW_MESSAGE_LOG", "/dev/null", 1);
  using win::MessageAnswer;
  using win::MessageButtons;
  const struct {
    MessageButtons buttons;
    std::uint32_t message;
    std::uint64_t button;
    MessageAnswer answer;
  } cases[] = {
      {MessageButtons::kYesNo, win::kMsgCommand, win::kIdNo, MessageAnswer::kNo},
      {MessageButtons::kYesNo, win::kMsgCommand, win::kIdYes, MessageAnswer::kYes},
      {MessageButtons::kOkCancel, win::kMsgClose, 0, MessageAnswer::kCancel},
      {MessageButtons::kYesNoCancel, win::kMsgCommand, win::kIdCancel, MessageAnswer::kCancel},
      {MessageButtons::kOk, win::kMsgCommand, win::kIdOk, MessageAnswer::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    const kxw::test::TraceRecorder trace("kxw.messages");
    std::atomic<bool> stillAsking = false;
    std::thread user([&] {
      std::optional<win::WindowInfo> box;
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!(box = win::FindWindow(win::kMessageBoxClass, "提示")) &&
             std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!box) return;
      win::WindowMessage other;  // a button that the box does not have
      other.message = win::kMsgCommand;
      other.wParam = 3;
      stillAsking = win::SendWindowMessage(*box, other, 30000) == 0;
      win::WindowMessage answer;
      answer.message = c.message;
      answer.wParam = c.button;
      win::PostWindowMessage(*box, answer);
    });
    const MessageAnswer answer = win::ShowMessage(
        {"提示", "您确认全部删除吗？\n第二行", c.buttons, win::MessageIcon::kQuestion});
    user.join();
    EXPECT_TRUE(stillAsking);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(trace.Starting("提示"), QStringList{"提示\t您确认全部删除吗？\\n第二行"});
    EXPECT_FALSE(win::FindWindow(win::kMessageBoxClass, ""));
  }
  unsetenv("KXW_MESSAGE_LOG");
}

}  // namespace
