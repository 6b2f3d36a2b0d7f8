/*
 * Tests a clip panel started over a view that records the command codes it receives. The fixture
 * registers the control library, writes a GBK configuration file into a temporary folder, and
 * shows the view. It then starts the panel with an issue text and a coordinate list, checks the
 * single code that the start posts, and clears it. Each test drives the panel through its named
 * children, key events or its own calls. It then checks the codes seen after Flush, the texts the
 * panel keeps, and whether the panel object has been deleted.
 */
#include "reader/clip/cut_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "common/codepage.h"
#include "platform/com/com.h"
#include "reader/panels/sys_command.h"
#include "reader/panels/tests/qt_test_support.h"
#include "tests/support/test_folder.h"

namespace pagrin {
namespace {

using kxw::test::TempFolder;
using kxw::test::WriteFile;
using test::Flush;

class CutDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT ends SetUp here if registration fails, so no panel is made and TearDown finds panel_
    // null.
    ASSERT_EQ(com::RegisterLibrary(ADCTL_LIBRARY), com::S_OK);
    // CutFile comes back as a path inside folder_ (texts[2]) and CutOptions as texts[3], so both
    // values are checked in the done test.
    WriteFile(
        folder_ / "CutConfig.ini",
        kxw::ToGbk("[MAIN]\r\nCaption=晨报\r\nCutFile=picture.bmp\r\nCutOptions=AUTOOUT\r\n"));
    view_.resize(800, 600);
    view_.show();
    panel_ = new CCutDialog(&view_);
    panel_->SetNotifyWindow(&view_);
    // The issue text's name, date and page fields become the label "晨报 2011-02-13 第4版" checked in
    // the first test.
    panel_->Start((folder_ / "CutConfig.ini").string(),
                  "晨报##2011-02-13##2011-02-13##4##360##2011-02-13晨报第4版##",
                  "2000;1000;1400;700;307;110;120;610;420;");
    // The control tells its repeat box's state at once: the reader's flag and the box agree.
    Flush();
    EXPECT_EQ(view_.codes, (std::vector<int>{kSysClipRepeatFlag}));
    EXPECT_EQ(panel_->RepeatFlag(), "1");
    EXPECT_TRUE(Child<QCheckBox>("option")->isChecked());
    // Cleared so that each test sees only the codes its own actions post.
    view_.codes.clear();
  }
  void TearDown() override {
    // panel_ is a QPointer, null once the panel has been deleted, so Dismiss runs only on a panel
    // still alive.
    if (panel_) panel_->Dismiss();
  }
  template <class T>
  T* Child(const char* name) const {
    return panel_->findChild<T*>(QString::fromLatin1(name));
  }

  TempFolder folder_;
  test::SysCommandRecorder view_;
  QPointer<CCutDialog> panel_;
};

TEST_F(CutDialogTest, PassesTheControlsEventsOnAsPostedCommands) {
  EXPECT_TRUE(panel_->isVisible());
  EXPECT_EQ(panel_->windowTitle(), QStringLiteral("裁剪区域内容"));
  EXPECT_EQ(Child<QLabel>("line")->text(), QStringLiteral("晨报 2011-02-13 第4版"));

  Child<QCheckBox>("option")->click();    // repeat flag "0"
  Child<QPushButton>("accept")->click();  // the control wants the picture
  // Nothing arrives before Flush: the panel posts its codes to the view rather than sending them.
  EXPECT_TRUE(view_.codes.empty());       // posted, not sent
  Flush();
  EXPECT_EQ(view_.codes, (std::vector<int>{kSysClipRepeatFlag, kSysClipPictureRequest}));
  EXPECT_EQ(panel_->RepeatFlag(), "0");

  // Empty arguments are enough to make the control report completion, which posts kSysClipDone.
  panel_->Control()->StartCutCheckToFile("", "", "", "", "");
  Flush();
  EXPECT_EQ(view_.codes.back(), kSysClipDone);
  const auto& texts = panel_->EventTexts();
  EXPECT_EQ(texts[0], "晨报");
  EXPECT_EQ(texts[1], "1020;1040;1020;640;1020;1020;1040;2020;1640;");
  EXPECT_EQ(texts[2], (folder_ / "picture.bmp").string());
  EXPECT_EQ(texts[3], "AUTOOUT");

  // Closing after done posts nothing more.
  panel_->close();
  Flush();
  // The three codes are repeat flag, picture request and done; the close adds no fourth.
  EXPECT_EQ(view_.codes.size(), 3u);
  EXPECT_TRUE(panel_.isNull());
}

TEST_F(CutDialogTest, ACancelPostsItsCommand) {
  Child<QPushButton>("cancel")->click();
  Flush();
  EXPECT_EQ(view_.codes, (std::vector<int>{kSysClipCancelled}));
}

TEST_F(CutDialogTest, EnterClosesThePanelAsACancel) {
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // sendEvent delivers the key at once; Flush then runs the deferred close and the posted cancel
  // code.
  QApplication::sendEvent(panel_, &enter);
  Flush();
  EXPECT_TRUE(panel_.isNull());
  EXPECT_EQ(view_.codes, (std::vector<int>{kSysClipCancelled}));
}

TEST_F(CutDialogTest, TheViewsOwnCloseIsSilent) {
  // Dismiss deletes the panel like a user close but posts no code, unlike cancel or Enter.
  panel_->Dismiss();
  Flush();
  EXPECT_TRUE(panel_.isNull());
  EXPECT_TRUE(view_.codes.empty());
}

}  // namespace
}  // namespace pagrin
