/*
 * Tests the reader's tool bar in the shared bars fixture: buttons wait for a document, turn and
 * zoom buttons show their first-run tips before acting, the clip button switches between its menu
 * and sending a clip, window buttons act on the frame, and a narrow bar moves buttons into an
 * overflow menu. Modal tips and file dialogs are answered by WhenModalShows, which has to be armed
 * before the click that opens them. Commands land in the fake command object's calls list, help
 * panels are counted as visible top-level windows and deleted in TearDown, and TopConfig.ini
 * decides whether the top panel shows.
 */
#include "reader/app/tool_ex.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMenu>
#include <QTimer>
#include <functional>

#include "common/codepage.h"
#include "reader/app/image_button.h"
#include "reader/app/tests/fake_reader_commands.h"
#include "reader/app/tool_bar_logic.h"
#include "reader/panels/about_help.h"
#include "reader/panels/tests/qt_test_support.h"
#include "reader/panels/tip_dialogs.h"
#include "tests/support/test_folder.h"

namespace pagrin {
namespace {

using kxw::test::ReadFile;
using kxw::test::WriteFile;
using test::Flush;
namespace tb = toolbar;

// Runs `act` on the modal dialog that the next call opens.
void WhenModalShows(std::function<void(QWidget*)> act) {
  // The zero timer fires only once an event loop runs, here the modal dialog's own loop, so the
  // dialog is active by then; the ASSERT leaves only the lambda, failing the test if no modal
  // widget is up.
  QTimer::singleShot(0, [act] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    act(dialog);
  });
}

// Only visible panels count, so a panel that was closed is not counted again.
QList<CAboutHelp*> HelpPanels() {
  QList<CAboutHelp*> panels;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* panel = dynamic_cast<CAboutHelp*>(widget); panel && panel->isVisible())
      panels << panel;
  return panels;
}

class ToolBarTest : public test::BarsTest {
 protected:
  void SetUp() override {
    BarsTest::SetUp();
    frame_.resize(1000, 700);
    frame_.show();
  }
  void TearDown() override {
    // Deleted here so that panels opened by one test are not counted by HelpPanels in the next.
    for (CAboutHelp* panel : HelpPanels()) delete panel;
    BarsTest::TearDown();
  }
  void Click(int id) { toolBar_->Button(id)->click(); }
  void Trigger(QMenu* menu, int command) {
    // Menu items are found by object name, "command" followed by the command number, and a missing
    // item fails with that number.
    QAction* action = menu->findChild<QAction*>(QStringLiteral("command%1").arg(command));
    ASSERT_NE(action, nullptr) << command;
    action->trigger();
  }
  void WriteTopConfig(const std::string& text) {
    WriteFile(folder_ / "TopConfig.ini", kxw::ToGbk(text));
  }
  std::string TopConfig() const { return (folder_ / "TopConfig.ini").string(); }
};

// Without a document only the open button is enabled; EnableNavigation enables the five others,
// and DisableNavigation(true) disables the clip button again.
TEST_F(ToolBarTest, NavigationWaitsForADocument) {
  for (int id : {tb::kPrevious, tb::kNext, tb::kZoomIn, tb::kZoomOut, tb::kClip})
    EXPECT_FALSE(toolBar_->Button(id)->isEnabled()) << id;
  EXPECT_TRUE(toolBar_->Button(tb::kOpen)->isEnabled());
  toolBar_->EnableNavigation(TopConfig(), true);
  for (int id : {tb::kPrevious, tb::kNext, tb::kZoomIn, tb::kZoomOut, tb::kClip})
    EXPECT_TRUE(toolBar_->Button(id)->isEnabled()) << id;
  toolBar_->DisableNavigation(true);
  EXPECT_FALSE(toolBar_->Button(tb::kClip)->isEnabled());
}

TEST_F(ToolBarTest, TurnAndZoomButtonsShowTheirTipOnceThenAct) {
  toolBar_->EnableNavigation(TopConfig(), true);
  // RunINI.Dat is missing: the first turn shows tip 1; the box ticked, it is done for good.
  WhenModalShows([](QWidget* dialog) {
    ASSERT_NE(dynamic_cast<CDispMinPass*>(dialog), nullptr);
    static_cast<TipDialog*>(dialog)->NotAgainBox()->click();
    static_cast<QDialog*>(dialog)->accept();
  });
  Click(tb::kPrevious);
  // After the ticked tip the file holds exactly these ten bytes, and the next click shows no
  // dialog.
  EXPECT_EQ(ReadFile(TipsFile()), std::string("A1111111\0\0", 10));
  Click(tb::kNext);  // no tip this time

  // Tip 2 closed without the box comes again.
  for (int round = 0; round < 2; ++round) {
    WhenModalShows([](QWidget* dialog) {
      ASSERT_NE(dynamic_cast<CDispMaxPass*>(dialog), nullptr);
      static_cast<QDialog*>(dialog)->accept();
    });
    // Both zoom buttons show tip 2 because its box was never ticked, and the file stays as tip 1
    // left it.
    Click(round == 0 ? tb::kZoomIn : tb::kZoomOut);
  }
  EXPECT_EQ(ReadFile(TipsFile()), std::string("A1111111\0\0", 10));
  // Each tip is closed before its button's command is sent, so all four commands are recorded in
  // click order.
  EXPECT_EQ(commands_.calls, (std::vector<std::string>{"previous", "next", "zoom in", "zoom out"}));
}

TEST_F(ToolBarTest, TheClipButtonOpensTheMenuThenSendsTheClip) {
  toolBar_->EnableNavigation(TopConfig(), true);
  // Outside clipping mode the clip button only opens its menu of two entries around a separator.
  Click(tb::kClip);
  EXPECT_TRUE(toolBar_->ClipMenu()->isVisible());
  ASSERT_EQ(toolBar_->ClipMenu()->actions().size(), 3);
  EXPECT_EQ(toolBar_->ClipMenu()->actions()[0]->text(), QStringLiteral("方形剪报"));
  EXPECT_TRUE(toolBar_->ClipMenu()->actions()[1]->isSeparator());
  EXPECT_EQ(toolBar_->ClipMenu()->actions()[2]->text(), QStringLiteral("不规则形剪报"));
  Trigger(toolBar_->ClipMenu(), tb::kClipRectangle);
  toolBar_->ClipMenu()->hide();
  EXPECT_TRUE(toolBar_->IsClipping());
  // The clip button's picture is 2162 while clipping and 2159 again once the clip is sent.
  EXPECT_EQ(toolBar_->Button(tb::kClip)->NormalBitmap(), 2162);

  Click(tb::kClip);  // in clipping mode: sends the clip
  EXPECT_FALSE(toolBar_->IsClipping());
  EXPECT_FALSE(toolBar_->ClipMenu()->isVisible());
  EXPECT_EQ(toolBar_->Button(tb::kClip)->NormalBitmap(), 2159);

  // The outline choice enters the mode again; the rectangle choice after it leaves the mode
  // without a call of its own, hence three calls in all.
  Trigger(toolBar_->ClipMenu(), tb::kClipOutline);
  // A second choice while clipping only leaves the mode.
  Trigger(toolBar_->ClipMenu(), tb::kClipRectangle);
  EXPECT_FALSE(toolBar_->IsClipping());
  EXPECT_EQ(commands_.calls,
            (std::vector<std::string>{"clip rectangle", "send clip", "clip outline"}));
}

TEST_F(ToolBarTest, WindowButtonsMinimiseSwitchAndClose) {
  const bool wasFullScreen = toolBar_->IsFullScreen();
  Click(tb::kFullScreen);
  EXPECT_NE(toolBar_->IsFullScreen(), wasFullScreen);
  // The picture after the switch depends on the starting state: 173 if the bar began in full
  // screen, 176 if not.
  EXPECT_EQ(toolBar_->Button(tb::kFullScreen)->NormalBitmap(), wasFullScreen ? 173 : 176);
  Click(tb::kFullScreen);
  EXPECT_EQ(toolBar_->IsFullScreen(), wasFullScreen);

  Click(tb::kMinimise);
  EXPECT_TRUE(frame_.isMinimized());
  frame_.showNormal();

  // Close is posted, so the frame hides only once the event queue is flushed.
  Click(tb::kClose);
  EXPECT_TRUE(frame_.isVisible());  // posted
  Flush();
  EXPECT_FALSE(frame_.isVisible());
}

TEST_F(ToolBarTest, HelpWebSiteAndOpenButtons) {
  Click(tb::kHelp);
  // Every click opens a new panel instead of reusing the visible one.
  Click(tb::kHelp);
  EXPECT_EQ(HelpPanels().size(), 2);  // every request opens a new panel

  Click(tb::kWebSite);
  EXPECT_EQ(opened_, std::vector<std::string>{kServiceHomePage});

  // A real file is written so the dialog can select it; accepting sends "open" with its path, and
  // the second, rejected dialog sends nothing.
  const std::string pack = (folder_ / "晨报.KXW").string();
  WriteFile(pack, "pack");
  WhenModalShows([pack](QWidget* dialog) {
    auto* files = qobject_cast<QFileDialog*>(dialog);
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->nameFilters().front(), QStringLiteral("Tessaly文档 (*.QZV *.KXW)"));
    files->selectFile(QString::fromStdString(pack));
    static_cast<QDialog*>(files)->accept();
  });
  Click(tb::kOpen);
  WhenModalShows([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  Click(tb::kOpen);
  EXPECT_EQ(commands_.calls, std::vector<std::string>{"open " + pack});
}

TEST_F(ToolBarTest, ANarrowBarMovesButtonsIntoTheOverflowMenu) {
  EXPECT_FALSE(toolBar_->Button(tb::kOverflow)->isVisible());
  // At 340 pixels only the website, open and previous buttons stay on the bar; the five others
  // move, in bar order, into the overflow menu.
  frame_.setFixedWidth(340);
  Flush();
  ASSERT_EQ(toolBar_->width(), 340);
  for (int id : {tb::kWebSite, tb::kOpen, tb::kPrevious})
    EXPECT_TRUE(toolBar_->Button(id)->isVisible()) << id;
  for (int id : {tb::kNext, tb::kZoomIn, tb::kZoomOut, tb::kClip, tb::kHelp})
    EXPECT_FALSE(toolBar_->Button(id)->isVisible()) << id;
  EXPECT_TRUE(toolBar_->Button(tb::kOverflow)->isVisible());
  QStringList items;
  for (QAction* action : toolBar_->OverflowMenu()->actions()) items << action->text();
  EXPECT_EQ(items, (QStringList{"下一页", "放大", "缩小", "剪报", "帮助"}));
  // The items act like their buttons, and follow their state.
  EXPECT_FALSE(toolBar_->OverflowMenu()->actions()[0]->isEnabled());
  Trigger(toolBar_->OverflowMenu(), tb::kHelp);
  EXPECT_EQ(HelpPanels().size(), 1);
  Click(tb::kOverflow);
  EXPECT_TRUE(toolBar_->OverflowMenu()->isVisible());
  toolBar_->OverflowMenu()->hide();

  // setFixedWidth set both limits, so both are lifted before widening; at 1000 the close button
  // sits at x 981, 16 by 12.
  frame_.setMinimumWidth(0);
  frame_.setMaximumWidth(QWIDGETSIZE_MAX);
  frame_.resize(1000, 700);
  Flush();
  EXPECT_TRUE(toolBar_->Button(tb::kHelp)->isVisible());
  EXPECT_FALSE(toolBar_->Button(tb::kOverflow)->isVisible());
  EXPECT_EQ(toolBar_->Button(tb::kClose)->geometry(), QRect(981, 8, 16, 12));
}

TEST_F(ToolBarTest, TheTopPanelComesWithADocumentWhenItMayBeShown) {
  WriteFile(folder_ / "DispLine.dat", kxw::ToGbk("新一期出版\r\nhttp://n.example/\r\n"));
  WriteTopConfig("[MAIN]\r\nDisp=1\r\nLineReply=OK\r\n");
  toolBar_->EnableNavigation(TopConfig(), false);
  ASSERT_NE(toolBar_->TopPanel(), nullptr);
  EXPECT_TRUE(toolBar_->TopPanel()->isVisible());
  // The panel runs from x 484 to 60 pixels short of the right edge: 1000 − 60 − 484 = 456 wide, 34
  // high at y 7.
  EXPECT_EQ(toolBar_->TopPanel()->geometry(), QRect(484, 7, 1000 - 60 - 484, 34));
  EXPECT_EQ(strip_->Notices().pairs().size(), 1u);  // "OK": the strip read its notices again

  // A clip keeps the panel; waiting for another document removes it.
  toolBar_->DisableNavigation(true);
  EXPECT_NE(toolBar_->TopPanel(), nullptr);
  toolBar_->DisableNavigation(false);
  EXPECT_EQ(toolBar_->TopPanel(), nullptr);

  // The control says no, or there is no room: the panel stays hidden.
  WriteTopConfig("[MAIN]\r\nDisp=0\r\n");
  toolBar_->EnableNavigation(TopConfig(), false);
  EXPECT_FALSE(toolBar_->TopPanel()->isVisible());
  WriteTopConfig("[MAIN]\r\nDisp=1\r\n");
  frame_.setFixedWidth(740);  // 740 - 60 - 484 = 196
  Flush();
  // At width 740 only 740 − 60 − 484 = 196 pixels remain, and the test expects the panel hidden
  // even with Disp=1.
  toolBar_->EnableNavigation(TopConfig(), false);
  EXPECT_FALSE(toolBar_->TopPanel()->isVisible());
}

TEST_F(ToolBarTest, FullScreenHidesAndShowsTheTopPanel) {
  WriteTopConfig("[MAIN]\r\nDisp=1\r\n");
  // Starting outside full screen makes the first toggle below always enter it.
  if (toolBar_->IsFullScreen()) toolBar_->ToggleFullScreen();
  toolBar_->EnableNavigation(TopConfig(), false);
  frame_.resize(1000, 700);
  Flush();
  toolBar_->ToggleFullScreen();  // entering
  Flush();
  EXPECT_TRUE(toolBar_->TopPanel()->isVisible());
  toolBar_->ToggleFullScreen();  // leaving
  EXPECT_FALSE(toolBar_->TopPanel()->isVisible());
}

TEST_F(ToolBarTest, TipThreeOpensTheHelpPanelOnce) {
  // The second call opens no second help panel and leaves the file as the first call wrote it.
  toolBar_->ShowFirstRunTips(3);
  toolBar_->ShowFirstRunTips(3);
  EXPECT_EQ(HelpPanels().size(), 1);
  EXPECT_EQ(ReadFile(TipsFile()), std::string("11A11111\0\0", 10));
}

}  // namespace
}  // namespace pagrin
