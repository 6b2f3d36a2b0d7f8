// The frame under the offscreen platform: rows, size limits, maximise, close paths and the
// messages of other programs.
#include "reader/app/main_frame.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>

#include <QApplication>
#include <QDateTime>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include "common/codepage.h"
#include "platform/win/qt_translations.h"
#include "platform/win/tests/child_processes.h"
#include "reader/app/pagrin_view.h"
#include "reader/app/statu_ex.h"
#include "reader/app/tool_ex.h"
#include "reader/document/pagrin_doc.h"
#include "reader/document/tests/pack_maker.h"
#include "reader/panels/first_gg.h"
#include "reader/texts/reader_texts.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace {

namespace fs = std::filesystem;

void Pump() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Serves events until `done` holds or a generous limit passes.
void PumpUntil(const std::function<bool()>& done) { kxw::test::WaitUntil(done, Pump); }

// Runs `work` on another thread while this one serves the frame.
void WhileServing(const std::function<void()>& work) { kxw::test::RunOnAnotherThread(work, Pump); }

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = std::make_unique<CMainFrame>(&document_);
    frame_->show();
    Pump();
    QObject::connect(frame_.get(), &CMainFrame::closing, [this] { events_.push_back("closing"); });
  }
  QRect Screen() const { return frame_->screen()->geometry(); }
  QRect FullScreenRect() const {
    return QRect(0, 0, Screen().width(), Screen().height() - CToolEx::kFullScreenBottomRoom);
  }
  void PostClose() {
    win::WindowMessage close;
    close.message = win::kMsgClose;
    ASSERT_TRUE(win::PostWindowMessage(frame_->DirectoryWindow().Info(), close));
  }
  // The usage log that the document writes in the reader's folder.
  std::string UsageLog() const { return kxw::test::ReadFile(folder_ / "Clk.dat"); }

  kxw::test::TempFolder folder_;
  CPagrinDoc document_{folder_.path().string()};
  std::unique_ptr<CMainFrame> frame_;
  std::vector<std::string> events_;
};

TEST_F(MainFrameTest, ThreeTouchingRowsInsideTheBorder) {
  const QRect tool = frame_->ToolBar()->geometry();
  const QRect view = frame_->View()->geometry();
  const QRect status = frame_->StatusStrip()->geometry();
  EXPECT_EQ(tool.height(), 51);
  EXPECT_EQ(status.height(), 20);
  EXPECT_EQ(tool.top(), CMainFrame::kBorder);
  EXPECT_EQ(view.top(), tool.bottom() + 1);
  EXPECT_EQ(status.top(), view.bottom() + 1);
  EXPECT_EQ(status.bottom(), frame_->height() - CMainFrame::kBorder - 1);
  EXPECT_EQ(view.width(), frame_->width() - 2 * CMainFrame::kBorder);
}

TEST_F(MainFrameTest, TitleIsTheReadersAndTheDirectoryFollowsItsChanges) {
  EXPECT_EQ(frame_->windowTitle().toStdString(), "Tessaly 阅读器");
  EXPECT_TRUE(win::FindWindow(pagrin::kFrameClassName, "Tessaly 阅读器"));
  frame_->setWindowTitle("晨报.KXW - Tessaly 阅读器");
  const auto found = win::FindWindow(pagrin::kFrameClassName, "");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->title, "晨报.KXW - Tessaly 阅读器");
}

TEST_F(MainFrameTest, ClientAreaNeverBelow660By400) {
  frame_->resize(100, 100);
  Pump();
  EXPECT_GE(frame_->width() - 2 * CMainFrame::kBorder, 660);
  EXPECT_GE(frame_->height() - 2 * CMainFrame::kBorder, 400);
}

TEST_F(MainFrameTest, StartsInTheFullScreenStateAndMaximiseReturnsToIt) {
  EXPECT_TRUE(frame_->ToolBar()->IsFullScreen());
  EXPECT_EQ(frame_->geometry(), FullScreenRect());

  frame_->ToolBar()->ToggleFullScreen();
  EXPECT_FALSE(frame_->ToolBar()->IsFullScreen());
  EXPECT_NE(frame_->geometry(), FullScreenRect());

  for (int round = 0; round < 2; ++round) {  // the second while already in full screen
    frame_->showMaximized();
    Pump();
    EXPECT_FALSE(frame_->isMaximized());
    EXPECT_TRUE(frame_->ToolBar()->IsFullScreen());
    EXPECT_EQ(frame_->geometry(), FullScreenRect());
  }
}

TEST_F(MainFrameTest, LeavingFullScreenRestoresTheWindowFromBeforeIt) {
  // The frame started in full screen: leaving it gives the initial rectangle (within the
  // frame's minimum size), not the size the frame was made with.
  const QRect screen = Screen();
  const int w = screen.width() / 6, h = screen.height() / 6;
  const QRect initial(w / 2, h / 2, std::max(5 * w, 600) - w / 2, std::max(5 * h, 400) - h / 2);
  frame_->ToolBar()->ToggleFullScreen();
  Pump();
  EXPECT_EQ(frame_->pos(), initial.topLeft());
  EXPECT_EQ(frame_->width(), std::max(initial.width(), frame_->minimumWidth()));
  EXPECT_EQ(frame_->height(), std::max(initial.height(), frame_->minimumHeight()));

  // A window the user placed comes back where it was.
  const QRect placed(20, 30, 700, 480);
  frame_->setGeometry(placed);
  Pump();
  frame_->ToolBar()->ToggleFullScreen();
  EXPECT_EQ(frame_->geometry(), FullScreenRect());
  frame_->ToolBar()->ToggleFullScreen();
  Pump();
  EXPECT_EQ(frame_->geometry(), placed);
}

TEST_F(MainFrameTest, CloseCommandWritesExitThenCloses) {
  frame_->close();  // as the window system asks
  EXPECT_EQ(UsageLog().substr(0, 7), "EXIT#0#");
  EXPECT_EQ(events_, (std::vector<std::string>{"closing"}));
  EXPECT_FALSE(frame_->isVisible());
}

TEST_F(MainFrameTest, CloseMessagesOfAnotherProgramLetBufferedRecordsOutOnce) {
  document_.LogReadingAction("右翻", 1, 2, 0, 0);  // waits in the usage buffer
  ASSERT_EQ(UsageLog(), "");
  for (int sweep = 0; sweep < 3; ++sweep) PostClose();
  PumpUntil([&] { return !frame_->isVisible(); });
  for (int i = 0; i < 10; ++i) Pump();
  EXPECT_EQ(events_, (std::vector<std::string>{"closing"}));
  EXPECT_FALSE(frame_->isVisible());
  // The buffered record is written, without an "EXIT" record: that belongs to the close command.
  EXPECT_EQ(kxw::FromGbk(UsageLog()).substr(0, 7), "右翻#");
  EXPECT_EQ(UsageLog().find("EXIT"), std::string::npos);
}

TEST_F(MainFrameTest, WhileLoadingTheCommandIsDroppedAndTheMessageWaits) {
  bool loading = true;
  frame_->SetLoadingQuery([&] { return loading; });
  frame_->close();
  EXPECT_EQ(UsageLog().substr(0, 7), "EXIT#0#");
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(frame_->isVisible());

  PostClose();
  for (int i = 0; i < 20; ++i) Pump();
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(frame_->isVisible());

  loading = false;
  PumpUntil([&] { return !frame_->isVisible(); });
  EXPECT_EQ(events_, (std::vector<std::string>{"closing"}));
  EXPECT_FALSE(frame_->isVisible());
}

TEST_F(MainFrameTest, HandedPathGoesToTheDocumentAndIsAnswered) {
  const kxw::test::TraceRecorder trace("pagrin.app");
  const std::string path = "/data/my papers/晨报 2011-02-13A01.KXW";
  const QStringList opened = {"open " + QString::fromStdString(path)};
  std::optional<std::int64_t> answer;
  WhileServing([&] {
    answer = win::SendWindowMessage(frame_->DirectoryWindow().Info(), win::CopyDataMessage(path));
  });
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(trace.Starting("open "), opened);

  win::WindowMessage empty;
  empty.message = win::kMsgCopyData;
  WhileServing([&] { answer = win::SendWindowMessage(frame_->DirectoryWindow().Info(), empty); });
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(trace.Starting("open "), opened);
}

TEST_F(MainFrameTest, DroppedFilesAreOpenedThroughTheFramework) {
  std::vector<std::string> opened;
  QObject::connect(frame_.get(), &CMainFrame::openFileRequested,
                   [&](const QString& path) { opened.push_back(path.toStdString()); });
  frame_->setAcceptDrops(true);  // as the application does once the frame shows
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/a b/晨报.KXW"), QUrl("http://example.invalid/x.KXW")});
  QDragEnterEvent enter(QPoint(50, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame_.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(frame_.get(), &drop);
  EXPECT_EQ(opened, (std::vector<std::string>{"/a b/晨报.KXW"}));
}

// Ctrl+N, the framework's new-document command: the shown document goes and the view waits
// for another, as after a start without a path.
TEST_F(MainFrameTest, TheNewDocumentCommandClosesTheShownDocument) {
  kxw::test::TempFolder downloads;
  const std::string pack =
      pagrin::test::MakeInsidePack(downloads / "晨报2011-02-13A01.KXW", {60000, 800, 900});
  frame_->OpenInDocument(pack);
  frame_->setWindowTitle("晨报2011-02-13A01.KXW - Tessaly 阅读器");
  PumpUntil([&] { return document_.State().DocumentLoaded; });
  ASSERT_TRUE(document_.State().DocumentLoaded);
  ASSERT_FALSE(frame_->View()->DisplayBuffer().isNull());

  QShortcut* newDocument = nullptr;
  for (QShortcut* shortcut : frame_->findChildren<QShortcut*>())
    if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_N)) newDocument = shortcut;
  ASSERT_NE(newDocument, nullptr);
  emit newDocument->activated();
  Pump();
  EXPECT_FALSE(document_.State().DocumentLoaded);
  EXPECT_TRUE(document_.PackPath().empty());
  EXPECT_FALSE(document_.IsPolling());
  EXPECT_EQ(document_.State().Spreads.size(), 0u);
  EXPECT_TRUE(frame_->View()->DisplayBuffer().isNull());
  EXPECT_EQ(frame_->windowTitle().toStdString(), "Tessaly 阅读器");

  // Another document opens as usual afterwards.
  frame_->OpenInDocument(pack);
  PumpUntil([&] { return document_.State().DocumentLoaded; });
  EXPECT_TRUE(document_.State().DocumentLoaded);
}

// A pack arriving in order through HTTP: the wait panel counts the leading part's bytes that
// are on disk, never a range that runs past the file's end.
TEST_F(MainFrameTest, TheWaitPanelCountsTheLeadingBytesOnDisk) {
  kxw::test::TempFolder downloads;
  const std::string source =
      pagrin::test::MakeInsidePack(downloads / "source.KXW", {200000, 100000, 50000});
  const std::int64_t leading = pagrin::test::ReadHeader(source).leadingLength;
  const std::string pack = (downloads / "晨报2011-02-13A01.KXW").string();
  pagrin::test::GrowingDownload download(source, pack, 1000);
  const auto progressAt = [&](std::int64_t bytes) {
    while (download.Written() < bytes && download.Next()) {
    }
    document_.BufferingTimerProc();  // the poll's tick
    const pagrin::FirstGG* panel = frame_->View()->WaitPanels().Panel();
    if (!panel) return std::string("(no panel)");
    return panel->findChild<QLabel*>(QStringLiteral("progressLine"))->text().toStdString();
  };
  frame_->View()->BeginWaiting();  // as the application does once the frame shows
  frame_->OpenInDocument(pack);
  EXPECT_EQ(progressAt(30000), "正在缓冲数据 0 % ，请等待......");
  EXPECT_EQ(progressAt(leading * 65 / 100), "正在缓冲数据 60 % ，请等待......");
  EXPECT_EQ(progressAt(leading * 95 / 100), "正在缓冲数据 90 % ，请等待......");
  EXPECT_FALSE(document_.State().DocumentLoaded);
  progressAt(download.Length());
  EXPECT_TRUE(document_.State().DocumentLoaded);
}

// A finished pack whose leading length is out of bounds opens only once it is found whole.
// That read runs beside the poll: the poll's tick answers at once (not ready yet, 0 %) and
// the pack opens at a later tick, while the frame goes on serving events.
TEST_F(MainFrameTest, AWholePackIsReadBesideThePoll) {
  kxw::test::TempFolder downloads;
  const std::string pack =
      pagrin::test::MakeInsidePack(downloads / "晨报2011-02-13A01.KXW", {60000, 800, 900});
  kxw::PackHeader header = pagrin::test::ReadHeader(pack);
  header.leadingLength = 0;
  pagrin::test::WriteHeader(pack, header);

  frame_->View()->BeginWaiting();  // as the application does once the frame shows
  frame_->OpenInDocument(pack);
  document_.BufferingTimerProc();  // the poll's first tick
  EXPECT_FALSE(document_.State().DocumentLoaded);
  const pagrin::FirstGG* panel = frame_->View()->WaitPanels().Panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("progressLine"))->text().toStdString(),
            "正在缓冲数据 0 % ，请等待......");
  PumpUntil([&] { return document_.State().DocumentLoaded; });
  EXPECT_TRUE(document_.State().DocumentLoaded);
}

// The open shortcut's dialog starts in the client's download folder (the install folder's
// settings file names it) and speaks Chinese: its type and date columns too, whatever the
// system's locale, and wide enough for their texts.
TEST_F(MainFrameTest, TheOpenDialogStartsInTheDownloadFolderAndListsTypesAndDatesInChinese) {
  ASSERT_TRUE(win::InstallQtChineseTranslations(*qApp));  // as the program does at its start
  kxw::test::TempFolder install;
  kxw::test::TempFolder downloads;
  fs::create_directories(install / "Reader");
  fs::create_directories(install / "System");
  kxw::test::WriteFile(
      install / "System" / "SysData.dat",
      kxw::ToGbk("[登录配置]\r\n本地文件夹=" + downloads.path().string() + "\\\r\n"));
  std::filesystem::create_directory(downloads / "报纸");
  const std::string pack = (downloads / "晨报.KXW").string();
  kxw::test::WriteFile(pack, "pack");
  QFile file(QString::fromStdString(pack));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(10, 5)),
                               QFileDevice::FileModificationTime));
  file.close();
  CPagrinDoc document((install / "Reader").string());
  CMainFrame frame(&document);
  frame.show();
  Pump();

  std::string folder;
  std::map<std::string, std::vector<std::string>> rows;  // name: type, date
  std::map<std::string, std::vector<int>> cut;           // name: how much of the type, date is cut
  int margins = 0;  // what a cell keeps beside its text: the item delegate's margin each side
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    folder = dialog->directory().absolutePath().toStdString();
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    const auto rowCount = [&] { return list->model()->rowCount(list->rootIndex()); };
    PumpUntil([&] { return rowCount() >= 2; });
    for (int row = 0; row < rowCount(); ++row) {
      const auto text = [&](int column) {
        return list->model()->index(row, column, list->rootIndex()).data().toString();
      };
      const auto shortOf = [&](int column) {
        return list->fontMetrics().horizontalAdvance(text(column)) -
               list->header()->sectionSize(column);
      };
      rows[text(0).toStdString()] = {text(2).toStdString(), text(3).toStdString()};
      cut[text(0).toStdString()] = {shortOf(2), shortOf(3)};
    }
    dialog->reject();
  });
  for (QShortcut* shortcut : frame.findChildren<QShortcut*>())
    if (shortcut->key() == QKeySequence(Qt::CTRL | Qt::Key_O)) emit shortcut->activated();

  EXPECT_EQ(folder, fs::weakly_canonical(downloads.path()).string());
  ASSERT_EQ(rows.count("报纸"), 1u);
  EXPECT_EQ(rows["报纸"][0], "文件夹");
  ASSERT_EQ(rows.count("晨报.KXW"), 1u);
  EXPECT_EQ(rows["晨报.KXW"][0], "KXW 文件");
  EXPECT_EQ(rows["晨报.KXW"][1].substr(0, 10), "2026/12/13") << rows["晨报.KXW"][1];
  // Each text fits its column with room for the cell's margins.
  for (const auto& [name, shorts] : cut) {
    EXPECT_LE(shorts[0], -margins) << name << " type";
    EXPECT_LE(shorts[1], -margins) << name << " date";
  }
}

}  // namespace
