/*
 * Tests WaitPanelHost and FirstGG in a 1000×671 frame whose 1000×600 view sits 51 pixels down.
 * They cover centring, the wording of the progress line, message mode with an advertising page
 * read from a config file, and the disabling of the view while waiting. A last test runs a whole
 * download through CPagrinDoc. Its PanelView forwards the document's calls to the host and records
 * every progress line shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <filesystem>

#include "common/codepage.h"
#include "platform/adctl/adctl_interface.h"
#include "reader/document/pagrin_doc.h"
#include "reader/document/tests/pack_maker.h"
#include "reader/panels/wait_panel_host.h"
#include "tests/support/test_folder.h"

namespace {

using kxw::test::TempFolder;
using kxw::test::WriteFile;
using pagrin::FirstGG;
using pagrin::WaitPanelHost;

// A frame with the reading view between a tool bar of 51 and a status strip of 20 pixels.
class WaitPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // FirstGG creates the advertising control from this library.
    ASSERT_EQ(com::RegisterLibrary(ADCTL_LIBRARY), com::S_OK);
    frame_.resize(1000, 671);
    view_ = new QWidget(&frame_);
    view_->setGeometry(0, 51, 1000, 600);
    frame_.show();
    host_ = new WaitPanelHost(view_);
  }
  QString Progress() const {
    return host_->Panel()->findChild<QLabel*>(QStringLiteral("progressLine"))->text();
  }
  // The panel's place relative to the view.
  QRect PanelInView() const {
    const FirstGG* panel = host_->Panel();
    // The panel's position is taken in the frame's coordinates and mapped into the view's, so a
    // panel at frame y 141 reads as view y 90.
    return QRect(view_->mapFrom(&frame_, panel->pos()), panel->size());
  }

  TempFolder folder_;
  QWidget frame_;
  QWidget* view_ = nullptr;
  WaitPanelHost* host_ = nullptr;
};

TEST_F(WaitPanelTest, ThePanelStaysCentredOverTheViewAndIsNeverShrunk) {
  host_->SetPanelSize(640, 420);
  host_->ShowWaitPanel(FirstGG::kWaiting, "", "", "BN=&BD=&BI=");
  ASSERT_NE(host_->Panel(), nullptr);
  // The panel is centred in the 1000×600 view: (1000−640)/2 = 180 and (600−420)/2 = 90.
  EXPECT_EQ(PanelInView(), QRect(180, 90, 640, 420));

  view_->resize(800, 500);
  // After the resize it is centred again: (800−640)/2 = 80 and (500−420)/2 = 40.
  EXPECT_EQ(PanelInView(), QRect(80, 40, 640, 420));
  view_->setGeometry(0, 51, 400, 300);
  // A view smaller than the panel leaves the panel at full size, hanging over both edges:
  // (400−640)/2 = −120.
  EXPECT_EQ(PanelInView(), QRect(-120, -60, 640, 420));

  // A second show while one is up changes nothing.
  FirstGG* first = host_->Panel();
  host_->ShowWaitPanel(FirstGG::kMessage, "", "other", "");
  EXPECT_EQ(host_->Panel(), first);
}

TEST_F(WaitPanelTest, TheProgressLineWordsTheBufferingProgress) {
  host_->ShowWaitPanel(FirstGG::kWaiting, "", "", "");
  struct Case {
    int value;
    const char* text;
    const char* shown;
  } cases[] = {
      {0, "", "正在缓冲数据 0 % ，请等待......"},
      {40, "", "正在缓冲数据 40 % ，请等待......"},
      {98, "正在缓冲数据 98 % ，预计还需要等待 3 秒......",
       "正在缓冲数据 98 % ，预计还需要等待 3 秒......"},
      {-1, "", ""},
  };
  for (const auto& c : cases) {
    // The text wins over the value, and −1 with no text clears the line.
    host_->SetWaitProgress(c.value, c.text);
    EXPECT_EQ(Progress().toStdString(), c.shown) << c.value;
  }
  host_->CloseWaitPanel();
  EXPECT_EQ(host_->Panel(), nullptr);
  // With no panel up, the progress call is accepted and has no effect.
  host_->SetWaitProgress(10, "");  // dropped
}

TEST_F(WaitPanelTest, MessageModeShowsItsTextWithTheAdPage) {
  // The page is stored in GBK, and the panel must show it decoded.
  WriteFile(folder_ / "page.txt", kxw::ToGbk("广告页"));
  WriteFile(folder_ / "FirstConfig.ini", "[MAIN]\r\nPage=page.txt\r\n");
  const std::string text = "第 3 版数据还没有下载完成，请稍候再试！   ";
  host_->ShowWaitPanel(FirstGG::kMessage, (folder_ / "FirstConfig.ini").string(), text, "");
  // The text is shown unchanged, trailing blanks included.
  EXPECT_EQ(Progress().toStdString(), text);
  const auto* page = host_->Panel()->findChild<QTextBrowser*>(QStringLiteral("page"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->toPlainText().toStdString(), "广告页");
}

TEST_F(WaitPanelTest, WaitingDisablesTheViewButNotThePanelsCloseButton) {
  host_->BeginWaiting("", "BN=a&BD=b&BI=c", true);
  FirstGG* panel = host_->Panel();
  ASSERT_NE(panel, nullptr);
  // The close button stays enabled while the view is disabled, so the panel is not a descendant of
  // the view.
  EXPECT_FALSE(view_->isEnabled());
  auto* close = panel->findChild<QPushButton*>(QStringLiteral("closeButton"));
  EXPECT_TRUE(close->isEnabled());
  EXPECT_FALSE(panel->findChild<QPushButton*>(QStringLiteral("adButton"))->isVisible());

  // Waiting again replaces the panel.
  QPointer<FirstGG> old = panel;
  host_->BeginWaiting("", "", true);
  // The old panel is gone at once, without any events being processed.
  EXPECT_TRUE(old.isNull());

  close = host_->Panel()->findChild<QPushButton*>(QStringLiteral("closeButton"));
  close->click();
  // The panel deletes itself on close through a deferred deletion, which has to run before the
  // check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(host_->Panel(), nullptr);

  host_->BeginWaiting("", "", true);
  // Document readiness re-enables the view and removes the panel.
  host_->OnDocumentReady();
  EXPECT_TRUE(view_->isEnabled());
  EXPECT_EQ(host_->Panel(), nullptr);
}

// The view as the reader's document sees it, with the real wait panel.
class PanelView : public pagrin::DocumentView {
 public:
  // Forwards the document's wait-panel calls to the real host and leaves the other calls empty.
  explicit PanelView(WaitPanelHost& host) : host_(host) {}
  void SetWaitPanelSize(int width, int height) override { host_.SetPanelSize(width, height); }
  void BeginWaiting(const pagrin::WaitPanelContent& c) override {
    host_.BeginWaiting(c.configFile, c.query, c.offerReturn);
  }
  void ClearDisplay() override {}
  void SetWaitProgress(int value, const std::string& text) override {
    host_.SetWaitProgress(value, text);
    // Records the label's text after each update while a panel is up.
    if (host_.Panel()) {
      shown.push_back(
          host_.Panel()->findChild<QLabel*>(QStringLiteral("progressLine"))->text().toStdString());
    }
  }
  void StopSpreadWorkers() override {}
  void ShowFirstSpread(pagrin::SpreadRecord&) override {}
  void OnDocumentReady(int) override { host_.OnDocumentReady(); }
  void ReportDocumentProblem(pagrin::DocumentProblem, const std::string&) override {}

  std::vector<std::string> shown;

 private:
  WaitPanelHost& host_;
};

TEST_F(WaitPanelTest, ADownloadingPackShowsItsProgressUntilItIsReady) {
  TempFolder reader;
  TempFolder downloads;
  // The wait panel's size comes from these Width and Hieht entries; the 500×200 is checked below.
  WriteFile(reader / "SetRead.ini", "[MAIN]\r\nWidth=500\r\nHieht=200\r\n");
  const std::string source =
      pagrin::test::MakeInsidePack(downloads / "source.KXW", {40000, 50000, 70000, 80000, 90000});
  const std::string pack = (downloads / "晨报2011-02-13A01.KXW").string();
  pagrin::test::SparseDownload download(source, pack, 16384, 5);

  CPagrinDoc doc(reader.path().string());
  PanelView view(*host_);
  doc.SetView(&view);
  doc.OnOpenDocument(pack);
  // Called by hand, as the application does at start-up.
  view.BeginWaiting(doc.WaitPanelContent());  // as the application does at start-up
  EXPECT_EQ(host_->Panel()->size(), QSize(500, 200));
  // Each round lets the document poll once and then moves the download on, until the document
  // stops polling.
  while (doc.IsPolling()) {
    doc.BufferingTimerProc();
    download.Next();
  }
  ASSERT_TRUE(doc.State().DocumentLoaded);
  EXPECT_EQ(host_->Panel(), nullptr);
  EXPECT_TRUE(view_->isEnabled());
  ASSERT_GE(view.shown.size(), 2u);
  EXPECT_EQ(view.shown.front(), "正在缓冲数据 0 % ，请等待......");
  // The line is cleared by the last update before the panel goes.
  EXPECT_EQ(view.shown.back(), "");
  int last = 0;
  for (const std::string& line : view.shown) {
    if (line.empty()) continue;
    // stoi parses the digits after the prefix; for example "40 % ，请等待......" gives 40. Every
    // recorded value must be at least the one before it.
    const int value = std::stoi(line.substr(std::string("正在缓冲数据 ").size()));
    EXPECT_GE(value, last) << line;
    last = value;
  }
}

}  // namespace
