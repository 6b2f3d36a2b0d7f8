// The wait panel of a reader whose folder the install step laid out: what it shows at a
// start without a path, for an issue still arriving, and after the new-document command.
#include <gtest/gtest.h>

#include <QLabel>
#include <QShortcut>
#include <QTextBrowser>

#include "install/reader_panels.h"
#include "platform/com/com.h"
#include "platform/win/message_box.h"
#include "reader/app/main_frame.h"
#include "reader/app/pagrin_view.h"
#include "reader/app/tests/view_test_support.h"
#include "reader/document/pagrin_doc.h"
#include "reader/document/tests/pack_maker.h"
#include "reader/panels/first_gg.h"
#include "tests/support/message_answerer.h"
#include "tests/support/test_folder.h"

namespace pagrin::test {
namespace {

using kxw::test::TempFolder;

class InstalledWaitPageTest : public ::testing::Test {
 public:
  void SetUp() override {
    App();
    win::test::SetMessageAnswerer([](const win::Message&) { return win::MessageAnswer::kOk; });
    ASSERT_EQ(com::RegisterLibrary(ADCTL_LIBRARY), com::S_OK);
    ASSERT_EQ(install::WriteReaderPanelFiles(reader_.path().string()), "");
    document_ = std::make_unique<CPagrinDoc>(reader_.path().string());
    frame_ = std::make_unique<CMainFrame>(document_.get());
    // As the reader starts without a path.
    frame_->show();
    frame_->View()->BeginWaiting();
    Pump(50);
  }
  void TearDown() override {
    frame_.reset();
    document_.reset();
    win::test::SetMessageAnswerer({});
  }
  std::string Page() const {
    const FirstGG* panel = frame_->View()->WaitPanels().Panel();
    if (!panel) return "(no wait panel)";
    const auto* page = panel->findChild<QTextBrowser*>(QStringLiteral("page"));
    return page ? page->toPlainText().toStdString() : "(no page)";
  }
  std::string Progress() const {
    const FirstGG* panel = frame_->View()->WaitPanels().Panel();
    return panel ? panel->findChild<QLabel*>(QStringLiteral("progressLine"))->text().toStdString()
                 : "(no wait panel)";
  }
  void PressNewDocument() {
    for (QShortcut* shortcut : frame_->findChildren<QShortcut*>()) {
      if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_N)) emit shortcut->activated();
    }
    Pump(50);
  }

  TempFolder reader_;
  TempFolder downloads_;
  std::unique_ptr<CPagrinDoc> document_;
  std::unique_ptr<CMainFrame> frame_;
};

TEST_F(InstalledWaitPageTest, WithNoIssueThePanelSpeaksOfNoDownload) {
  const std::string atStart = Page();
  ASSERT_FALSE(atStart.empty());
  EXPECT_EQ(atStart.find("下载"), std::string::npos) << atStart;
  EXPECT_EQ(Progress(), "");

  // An issue still arriving: the progress line says how far it is.
  const std::string pack = (downloads_ / "晨报2011-02-13A01.KXW").string();
  kxw::test::WriteFile(pack, "KXW");
  ASSERT_TRUE(frame_->OpenInDocument(pack));
  ASSERT_TRUE(PumpUntil([&] { return Progress() == "正在缓冲数据 0 % ，请等待......"; }));

  // Ctrl+N: no document, and the view shows what a start without a path shows.
  PressNewDocument();
  ASSERT_TRUE(document_->PackPath().empty());
  EXPECT_EQ(Page(), atStart);
  EXPECT_EQ(Progress(), "");
}

}  // namespace
}  // namespace pagrin::test
