/*
 * Tests the document's loading cycle from opening a pack to showing it. Each test opens a pack and
 * polls the buffering timer until the pack is loaded or reported. It then checks what the document
 * asked of its recording view, what it reads back from the pack, and what it writes to the reader
 * folder. Packs come from the pack maker, and some are fed in piece by piece to act as downloads.
 * Most tests call BufferingTimerProc directly. A few run the Qt event loop instead, using the
 * QCoreApplication that the global environment creates before the first test.
 */
#include "reader/document/pagrin_doc.h"

#include <gtest/gtest.h>
#include <link.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>

#include "common/codepage.h"
#include "common/pack_reader.h"
#include "common/profile.h"
#include "common/scramble.h"
#include "reader/document/readiness.h"
#include "reader/document/temp_folder.h"
#include "reader/document/tests/pack_maker.h"
#include "reader/render/image_memory.h"
#include "tests/support/bytes_read.h"
#include "tests/support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::BytesReadSoFar;
using kxw::test::ReadFile;
using kxw::test::TempFolder;
using kxw::test::WriteFile;
using pagrin::test::GrowingDownload;
using pagrin::test::SparseDownload;

using pagrin::DocumentProblem;
using Problem = std::pair<DocumentProblem, std::string>;  // what and which pack

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The argument count and array are static because the application refers to them for as long
    // as it lives.
    static int argc = 1;
    static char name[] = "pagrin_document_tests";
    static char* argv[] = {name, nullptr};
    app_ = new QCoreApplication(argc, argv);
  }
  void TearDown() override { delete app_; }

 private:
  QCoreApplication* app_ = nullptr;
};
// Registering during static initialisation hands the environment to gtest, which calls SetUp
// before the first test and TearDown after the last.
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Records what the document asks of its view.
struct RecordingView : pagrin::DocumentView {
  // calls holds the view requests in order, which the tests compare as a list. progress keeps
  // every value and text pair passed to SetWaitProgress.
  std::vector<std::string> calls;
  std::vector<std::pair<int, std::string>> progress;
  int panelWidth = 0, panelHeight = 0;
  pagrin::WaitPanelContent waiting;

  void SetWaitPanelSize(int width, int height) override {
    panelWidth = width;
    panelHeight = height;
  }
  void BeginWaiting(const pagrin::WaitPanelContent& content) override {
    waiting = content;
    calls.push_back("wait");
  }
  void ClearDisplay() override { calls.push_back("clear"); }
  void SetWaitProgress(int value, const std::string& text) override {
    progress.emplace_back(value, text);
  }
  void StopSpreadWorkers() override { calls.push_back("stop"); }
  void ShowFirstSpread(pagrin::SpreadRecord& spread) override {
    calls.push_back("show " + std::to_string(spread.index));
  }
  void OnDocumentReady(int spreadCount) override {
    calls.push_back("ready " + std::to_string(spreadCount));
  }
  void ReportDocumentProblem(DocumentProblem problem, const std::string& packPath) override {
    problems.emplace_back(problem, packPath);
    // onProblem runs while the report is still being made, so a test can act as a user would while
    // the message is shown.
    if (onProblem) onProblem();
  }

  std::vector<Problem> problems;
  std::function<void()> onProblem;  // what the user does while the problem is shown
};

// Today's date in the form used by the usage log's records.
std::string Today() { return pagrin::LocalTimeText(pagrin::UsageLog::SystemClock(), "%Y-%m-%d"); }

class DocumentTest : public ::testing::Test {
 protected:
  // The document gets the reader folder, where the tests later find its SetRead and Clk.dat files,
  // and sends every view request to view_.
  DocumentTest() : doc_(reader_.path().string()) { doc_.SetView(&view_); }

  // What the buffering timer does while the poll runs; at most `ticks` ticks.
  void RunPoll(int ticks = 20) {
    // Stops early once polling ends, so a ready pack uses only the ticks it needs.
    for (int i = 0; i < ticks && doc_.IsPolling(); ++i) doc_.BufferingTimerProc();
  }
  std::string Download(const std::string& name) const { return (downloads_ / name).string(); }
  std::string Logged() const { return kxw::FromGbk(ReadFile(reader_.path() / "Clk.dat")); }
  // Progress values shown while waiting never go back.
  void ExpectProgressNeverGoesBack() const {
    int last = 0;
    for (const auto& [value, text] : view_.progress) {
      // Negative values, such as the -1 sent when ready, and entries with a text are skipped, so
      // only the plain percentages must rise.
      if (value < 0 || !text.empty()) continue;
      EXPECT_GE(value, last);
      last = value;
    }
  }

  TempFolder reader_;
  TempFolder downloads_;
  TempFolder sources_;
  RecordingView view_;
  // A reference into the view, so that tests read and clear its problem list directly.
  std::vector<Problem>& problems_ = view_.problems;
  // Declared after the folders and the view, so it is built after them and destroyed before them.
  CPagrinDoc doc_;
};

TEST_F(DocumentTest, AGrowingPackLoadsExactlyWhenItsLeadingPartAndRoomHaveArrived) {
  const std::string source =
      pagrin::test::MakeInsidePack(sources_ / "s.KXW", {40000, 50000, 70000, 80000, 90000});
  const kxw::PackHeader h = pagrin::test::ReadHeader(source);
  // The readiness threshold for this pack. The pages alone take 330,000 bytes, which leaves more
  // than 122,880 bytes past the leading part, so the larger room applies.
  const std::int64_t needed = h.leadingLength + 122880;
  const std::string pack = Download("晨报2011-02-13A01.KXW");
  // 9,000-byte steps are small, so readiness is checked at many byte counts close to the
  // threshold.
  GrowingDownload download(source, pack, 9000);

  ASSERT_TRUE(doc_.OnOpenDocument(pack));
  EXPECT_TRUE(doc_.IsPolling());
  EXPECT_EQ(doc_.PublicationName(), "晨报");
  // Before the pack is ready, the wait panel's query is built from the file name, with name, date
  // and id as separate parameters.
  EXPECT_EQ(doc_.WaitPanelContent().query, "BN=晨报&BD=2011-02-13&BI=A01");
  // Each tick checks, before the next step arrives, that loading happened exactly when the bytes
  // present reached the needed count, and not one step earlier or later.
  while (doc_.IsPolling()) {
    const bool expectReady = download.Written() >= needed;
    doc_.BufferingTimerProc();
    ASSERT_EQ(doc_.State().DocumentLoaded, expectReady) << "at " << download.Written();
    download.Next();
  }
  ExpectProgressNeverGoesBack();
  EXPECT_EQ(view_.progress.back(), std::make_pair(-1, std::string()));
  // Five pages make three spreads. Only spread 0 is shown, and the view is told the spread count.
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"show 0", "ready 3"}));
  EXPECT_TRUE(problems_.empty());

  // The header names the publication "NotFind" and its writing day; the id stays the file's.
  EXPECT_EQ(doc_.PublicationName(), "NotFind");
  EXPECT_EQ(doc_.IssueDate(), std::string(h.date));
  EXPECT_EQ(doc_.IssueId(), "A01");
  EXPECT_EQ(doc_.DisplayPageCount(), 5);
  EXPECT_EQ(doc_.PageCount(), 5);
}

TEST_F(DocumentTest, PagesOfASparsePackAreCountedAsTheyArrive) {
  const std::vector<std::size_t> sizes = {40000, 50000, 30000, 30000, 30000};
  const std::string source = pagrin::test::MakeInsidePack(sources_ / "s.KXW", sizes);
  const std::string pack = Download("Index.KXW");
  // 16 KiB pieces arrive in a seeded random order, so later pages may be present before earlier
  // ones.
  SparseDownload download(source, pack, 16384, 7);
  ASSERT_TRUE(doc_.OnOpenDocument(pack));
  while (doc_.IsPolling()) {
    doc_.BufferingTimerProc();
    download.Next();
  }
  ASSERT_TRUE(doc_.State().DocumentLoaded);

  const auto reader = kxw::PackReader::Open(source);
  ASSERT_TRUE(reader);
  // A page counts as arrived when its data and the 16 KiB after it are present. Covers clamps the
  // end at the file's length, which matters for the last page.
  auto arrived = [&](std::size_t page) {
    const kxw::PageEntry& e = reader->entries()[page];
    return download.Covers(e.dataOffset, std::int64_t{e.dataOffset} + e.dataLength + 16384);
  };
  int previous = 0;
  do {
    int expected = 0;
    while (expected < 5 && arrived(static_cast<std::size_t>(expected))) ++expected;
    const int count = doc_.CountDownloadedPages();
    EXPECT_EQ(count, expected);
    EXPECT_GE(count, previous);
    previous = count;
    // Spread n holds pages 2n and 2n+1, so it counts once the running count reaches its last page.
    EXPECT_EQ(doc_.IsSpreadDownloaded(0), count >= 2);
    EXPECT_EQ(doc_.IsSpreadDownloaded(1), count >= 4);
    EXPECT_EQ(doc_.IsSpreadDownloaded(2), count >= 5) << "the odd last spread has one page";
    // Every check below reads the disk again on each call, so the values change as pieces arrive
    // without further ticks.
    EXPECT_EQ(doc_.AllPagesDownloaded(), count == 5);
  } while (download.Next());
  EXPECT_EQ(doc_.CountDownloadedPages(), 5);
}

TEST_F(DocumentTest, NamesComeFromTheFileNameAndTheHeader) {
  struct Case {
    const char* file;
    const char* headerName;  // nullptr: as Listrel wrote it
    const char* headerDate;
    const char* bn;
    const char* bd;  // nullptr: the writing day
    const char* bi;
  } cases[] = {
      {"晨报2011-02-13A01.KXW", nullptr, nullptr, "NotFind", nullptr, "A01"},
      {"Index.KXW", nullptr, nullptr, "NotFind", nullptr, "NotFind"},
      {"晨报2011-02-13A01.KXW", "kxw", "KXW", "晨报", "2011-02-13", "A01"},
      {"Index.KXW", "晚报", "2020-01-02", "晚报", "2020-01-02", "NotFind"},
  };
  // Across these cases, the header's name and date win over the file name, unless the header holds
  // "kxw" and "KXW", in which case the file name's parts are used. The id always comes from the
  // file name and is NotFind when the name has none.
  for (const Case& c : cases) {
    // The whole pack is written before opening, so one tick loads it.
    const std::string pack = pagrin::test::MakeInsidePack(downloads_ / c.file, {60000, 500});
    kxw::PackHeader h = pagrin::test::ReadHeader(pack);
    const std::string writingDay = h.date;
    // StoreTextField writes into the fixed-size header field. Cases with nullptr keep the writer's
    // value.
    if (c.headerName) kxw::StoreTextField(h.name, sizeof h.name, c.headerName);
    if (c.headerDate) kxw::StoreTextField(h.date, sizeof h.date, c.headerDate);
    pagrin::test::WriteHeader(pack, h);
    CPagrinDoc doc(reader_.path().string());
    doc.OnOpenDocument(pack);
    doc.BufferingTimerProc();
    ASSERT_TRUE(doc.State().DocumentLoaded) << c.file;
    EXPECT_EQ(doc.PublicationName(), c.bn) << c.file;
    EXPECT_EQ(doc.IssueDate(), c.bd ? std::string(c.bd) : writingDay) << c.file;
    EXPECT_EQ(doc.IssueId(), c.bi) << c.file;
  }
}

// A damaged or hostile zoom percent in the header: the maximum zoom is lowered until the
// spread's maximum-zoom image fits its memory budget, and is never below 1.
TEST_F(DocumentTest, AnyHeaderZoomGivesAMaximumZoomWhoseImageFitsTheBudget) {
  struct ZoomCase {
    std::int32_t percent;
    float expected;  // 0: lowered to what fits
  };
  // The cases are the writer's usual 360, two values too large for the memory budget, and zero,
  // negative and small values, which all give a factor of 1.0.
  const ZoomCase cases[] = {{360, 3.6f},  {16744, 0.0f},           {2147483647, 0.0f}, {0, 1.0f},
                            {-360, 1.0f}, {-2147483647 - 1, 1.0f}, {50, 1.0f}};
  for (const ZoomCase& c : cases) {
    SCOPED_TRACE(c.percent);
    const std::string pack = pagrin::test::MakeInsidePack(
        downloads_ / ("z" + std::to_string(c.percent) + ".KXW"), {60000, 500}, c.percent);
    // A fixed view size makes the budget check below the same on every machine.
    doc_.State().ViewWidth = 1920;
    doc_.State().ViewHeight = 1072;
    doc_.OnOpenDocument(pack);
    doc_.BufferingTimerProc();
    ASSERT_TRUE(doc_.State().DocumentLoaded);
    const float zoom = doc_.State().MaxZoomFactor;
    // In every case, the step zoom is the maximum minus one.
    EXPECT_FLOAT_EQ(doc_.State().StepZoomFactor, zoom - 1.0f);
    if (c.expected > 0) {
      EXPECT_FLOAT_EQ(zoom, c.expected);
    } else {
      EXPECT_GE(zoom, 1.0f);
      // A lowered zoom stays between 1 and 10.
      EXPECT_LT(zoom, 10.0f);
      // The spread canvas at that zoom is about the view's size times the zoom.
      const double bytes = 3.0 * (1920 + 6) * zoom * (1072 + 4) * zoom;
      EXPECT_LE(bytes, static_cast<double>(pagrin::kImageBudgetBytes));
    }
  }
}

TEST_F(DocumentTest, LoadingBuildsSpreadsAndTakesZoomAndToneFromTheReadingState) {
  const std::string pack =
      pagrin::test::MakeInsidePack(downloads_ / "Index.KXW", {60000, 500, 700, 900, 1100}, 360);
  doc_.OnOpenDocument(pack);
  doc_.BufferingTimerProc();
  ASSERT_TRUE(doc_.State().DocumentLoaded);
  const pagrin::ReaderState& s = doc_.State();
  ASSERT_EQ(s.Spreads.size(), 3u);
  // Five pages pair as (0,1), (2,3) and (4,-1), so the right place of the last spread holds -1.
  const int expected[3][2] = {{0, 1}, {2, 3}, {4, -1}};
  for (int i = 0; i < 3; ++i) {
    const pagrin::SpreadRecord& spread = *s.Spreads[static_cast<std::size_t>(i)];
    EXPECT_EQ(spread.index, i);
    // A fresh record has no worker started and no cancel request.
    EXPECT_EQ(spread.state, pagrin::kSpreadNew);
    EXPECT_EQ(spread.cancel, 0);
    for (int side = 0; side < 2; ++side) {
      EXPECT_EQ(spread.pages[side].pageIndex, expected[i][side]);
      EXPECT_EQ(spread.pages[side].pageType, 121);
      EXPECT_EQ(spread.pages[side].side, side);
    }
  }
  EXPECT_EQ(s.LastSpreadIndex, 2);
  EXPECT_EQ(s.CurrentSpreadIndex, 0);
  EXPECT_EQ(s.CurrentSpread, s.Spreads[0].get());
  // No spread has been chosen for background work yet.
  EXPECT_EQ(s.BackgroundSpreadIndex, -1);
  EXPECT_EQ(s.BackgroundSpread, nullptr);
  EXPECT_EQ(s.ZoomState, 0);
  EXPECT_FLOAT_EQ(s.MaxZoomFactor, 3.6f);
  EXPECT_FLOAT_EQ(s.StepZoomFactor, 2.6f);
  // Without a reading state, the zoom comes from the header and the tone is neutral: gamma
  // 1.000000, contrast 0 and brightness 0.
  EXPECT_EQ(doc_.SettingsText(), "NotFind##360##1.000000##0##0");

  const auto page = doc_.ReadPageData(2);
  ASSERT_TRUE(page);
  // A page read back from the pack must match the bytes the maker wrote beside it.
  EXPECT_EQ(std::string(page->bytes.begin(), page->bytes.end()), ReadFile(pack + ".page2"));
  EXPECT_EQ(page->tone.enabled, 0);
  // Page numbers outside 0 to 4 give nothing.
  EXPECT_FALSE(doc_.ReadPageData(5));
  EXPECT_FALSE(doc_.ReadPageData(-1));
  // A pack with its pages inside has no page file paths.
  EXPECT_EQ(doc_.GetPageFilePath(0), "");

  // With a reading state for the publication, the zoom and the tone follow it.
  WriteFile(reader_ / "SetRead.dat", kxw::ToGbk("晨报;120;1;1;1\r\nNotFind;250;1.5;10;-20\r\n"));
  // The first line of SetRead.dat does not contain NotFind, so the second line gives zoom 250 and
  // the tone text "1#-20#10#1.5". Reopening the same pack picks this up.
  doc_.OnOpenDocument(pack);
  doc_.BufferingTimerProc();
  ASSERT_TRUE(doc_.State().DocumentLoaded);
  EXPECT_FLOAT_EQ(s.MaxZoomFactor, 2.5f);
  EXPECT_FLOAT_EQ(s.StepZoomFactor, 1.5f);
  // The zoom from the reading state also replaces the value that Header() reports.
  EXPECT_EQ(doc_.Header().zoom, 250);
  EXPECT_EQ(doc_.SettingsText(), "NotFind##250##1.500000##10##-20");
  const auto toned = doc_.ReadPageData(4);
  ASSERT_TRUE(toned);
  EXPECT_EQ(toned->tone.enabled, 1);
  EXPECT_EQ(toned->tone.brightness, -20);
  EXPECT_EQ(toned->tone.contrast, 10);
  EXPECT_DOUBLE_EQ(toned->tone.gamma, 1.5);
}

TEST_F(DocumentTest, APageFilePackServesItsFilesFromThePacksFolder) {
  const std::string dir = downloads_.path().string();
  // The job texts name the files where another machine had them.
  const std::vector<std::string> named = {"D:\\Down\\p1.pdf", "D:\\Down\\p2.pdf",
                                          "D:\\Down\\p3.pdf"};
  // Three page files: readiness needs only the first two and their markers.
  const std::string pack = pagrin::test::MakePageFilePack(downloads_ / "Index.KXW", named);
  doc_.OnOpenDocument(pack);
  doc_.BufferingTimerProc();
  EXPECT_FALSE(doc_.State().DocumentLoaded);
  // Page files alone are not enough; their .lid markers must be there too.
  for (const char* name : {"p1.pdf", "p2.pdf"}) WriteFile(dir + "/" + name, "%PDF-1.4");
  doc_.BufferingTimerProc();
  EXPECT_FALSE(doc_.State().DocumentLoaded) << "markers still missing";
  for (const char* name : {"p1.pdf.lid", "p2.pdf.lid"})
    WriteFile(dir + "/" + name, "down end id file\r\n");
  doc_.BufferingTimerProc();
  ASSERT_TRUE(doc_.State().DocumentLoaded);
  EXPECT_EQ(doc_.DocumentType(), 221);

  // GetPageFilePath gives the name as the job text had it, with forward slashes. ReadPageData
  // gives the path of the file in the pack's own folder.
  EXPECT_EQ(doc_.GetPageFilePath(1), "D:/Down/p2.pdf");
  const auto page = doc_.ReadPageData(2);
  ASSERT_TRUE(page);
  EXPECT_EQ(std::string(page->bytes.begin(), page->bytes.end()), dir + "/p3.pdf");

  EXPECT_EQ(doc_.CountDownloadedPages(), 2);
  EXPECT_TRUE(doc_.IsSpreadDownloaded(0));
  EXPECT_FALSE(doc_.IsSpreadDownloaded(1));
  WriteFile(dir + "/p3.pdf", "%PDF-1.4");
  // A page file without its marker is not counted. Adding the marker is enough for the next call
  // to count it.
  EXPECT_EQ(doc_.CountDownloadedPages(), 2);
  WriteFile(dir + "/p3.pdf.lid", "down end id file\r\n");
  EXPECT_EQ(doc_.CountDownloadedPages(), 3);
  EXPECT_TRUE(doc_.IsSpreadDownloaded(1));
  EXPECT_TRUE(doc_.AllPagesDownloaded());
}

// The pages of a hostile pack of page files carry megabytes after their job texts. Finding
// their files, which every poll does on the main thread, reads only the texts.
TEST_F(DocumentTest, PageFilesAreFoundWithoutReadingLongPagesWhole) {
  const std::string dir = downloads_.path().string();
  // Each job text is followed by 2 MiB of filler.
  const std::string tail(2 << 20, 'x');
  const std::string pack = pagrin::test::MakePageFilePack(
      downloads_ / "Index.KXW", {"D:\\Down\\p1.pdf", "D:\\Down\\p2.pdf", "D:\\Down\\p3.pdf"}, tail);
  for (const char* name : {"p1.pdf", "p2.pdf", "p3.pdf"}) {
    WriteFile(dir + "/" + name, "%PDF-1.4");
    WriteFile(dir + "/" + name + ".lid", "down end id file\r\n");
  }
  doc_.OnOpenDocument(pack);
  RunPoll();
  ASSERT_TRUE(doc_.State().DocumentLoaded);

  const std::int64_t before = BytesReadSoFar();
  // The counter must be usable here, or the comparison at the end would prove nothing.
  ASSERT_GE(before, 0);
  EXPECT_EQ(doc_.CountDownloadedPages(), 3);
  EXPECT_EQ(doc_.GetPageFilePath(1), "D:/Down/p2.pdf");
  const auto page = doc_.ReadPageData(2);
  ASSERT_TRUE(page);
  EXPECT_EQ(std::string(page->bytes.begin(), page->bytes.end()), dir + "/p3.pdf");
  // The calls above read less than 1 MiB in total, although each of the three pages holds 2 MiB,
  // so no page was read whole.
  EXPECT_LT(BytesReadSoFar() - before, std::int64_t{1} << 20);
}

// A pack that can never be read is reported to the view once, and the poll ends.
TEST_F(DocumentTest, HostilePacksAreReportedOnce) {
  struct Case {
    const char* what;
    bool pageFiles;
    // Each case spoils header fields after the maker has written a valid pack.
    void (*spoil)(kxw::PackHeader&);
  } cases[] = {
      {"id text differs", false, [](kxw::PackHeader& h) { std::strcpy(h.idText, "Other"); }},
      {"directory block too long", false,
       [](kxw::PackHeader& h) { h.blockLengthField = 102401 + kxw::kBlockLengthOffset; }},
      {"directory block shorter than its head", false,
       [](kxw::PackHeader& h) { h.blockLengthField = 100 + kxw::kBlockLengthOffset; }},
      {"negative directory block", false, [](kxw::PackHeader& h) { h.blockLengthField = -5; }},
      {"more pages than entries", false, [](kxw::PackHeader& h) { h.pageCount = 1000; }},
      {"leading length beyond 10 MiB", false,
       [](kxw::PackHeader& h) {
         // With the leading length beyond 10 MiB, readiness falls back to checking the whole pack.
         // The different id text makes the complete pack bad as well.
         h.leadingLength = 20 * 1024 * 1024;
         std::strcpy(h.idText, "Other");
       }},
      {"negative leading length", false,
       [](kxw::PackHeader& h) {
         h.leadingLength = -1;
         // Together with the negative leading length, an oversized directory block makes the
         // complete pack bad too.
         h.blockLengthField = 0x7FFFFFFF;
       }},
      {"page-file pack, id text differs", true,
       [](kxw::PackHeader& h) { std::strcpy(h.idText, "Other"); }},
      {"page-file pack, directory block too long", true,
       [](kxw::PackHeader& h) { h.blockLengthField = 0x7FFFFFFF; }},
      {"unknown document type", true,
       [](kxw::PackHeader& h) {
         h.documentType = 999;
         h.pageCount = -3;
       }},
  };
  for (const Case& c : cases) {
    const std::string pack =
        c.pageFiles ? pagrin::test::MakePageFilePack(downloads_ / "Index.KXW",
                                                     {Download("a.pdf"), Download("b.pdf")})
                    : pagrin::test::MakeInsidePack(downloads_ / "Index.KXW", {60000, 800, 900});
    kxw::PackHeader h = pagrin::test::ReadHeader(pack);
    c.spoil(h);
    pagrin::test::WriteHeader(pack, h);
    problems_.clear();
    CPagrinDoc doc(reader_.path().string());
    doc.SetView(&view_);
    doc.OnOpenDocument(pack);
    // By its own timer: a whole pack is read beside the poll, whose end wakes it.
    QElapsedTimer waited;
    waited.start();
    // The minute only bounds the wait, so a poll that never ends fails the test instead of hanging
    // it.
    while (doc.IsPolling() && waited.elapsed() < 60000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(doc.IsPolling()) << c.what;
    EXPECT_FALSE(doc.State().DocumentLoaded) << c.what;
    // Exactly one report is made, however many times the poll ran before ending.
    ASSERT_EQ(problems_.size(), 1u) << c.what;
    EXPECT_EQ(problems_[0], Problem(DocumentProblem::kBadFormat, pack)) << c.what;
  }
}

// Rewrites entry `page` of a pack's scrambled directory in place.
void DamageEntry(const std::string& pack, int page, void (*damage)(kxw::PageEntry&)) {
  const kxw::PackHeader header = pagrin::test::ReadHeader(pack);
  std::string bytes = pagrin::test::ReadBytes(pack);
  // The directory is scrambled with a parameter derived from the header. ScrambleInto is applied
  // once to reach the entries and once more to restore the scrambling, so applying it twice must
  // give back the bytes.
  const int parameter = kxw::PackReader::DirectoryParameter(header);
  const std::size_t blockLength =
      static_cast<std::size_t>(header.blockLengthField - kxw::kBlockLengthOffset);
  char* block = bytes.data() + sizeof(kxw::PackHeader);
  kxw::ScrambleInto(block, block, blockLength, parameter);
  // The entries follow the directory head as an array of PageEntry, indexed by page.
  auto* entry = reinterpret_cast<kxw::PageEntry*>(block + sizeof(kxw::PackDirectoryHead)) + page;
  damage(*entry);
  kxw::ScrambleInto(block, block, blockLength, parameter);
  WriteFile(pack, bytes);
}

TEST_F(DocumentTest, ADamagedEntryFailsOnlyItsOwnPageAndSpread) {
  struct Case {
    const char* what;
    void (*damage)(const std::string& pack);
  } cases[] = {
      {"negative length",
       [](const std::string& p) {
         DamageEntry(p, 2, [](kxw::PageEntry& e) { e.dataLength = -1; });
       }},
      {"negative offset",
       [](const std::string& p) {
         DamageEntry(p, 2, [](kxw::PageEntry& e) { e.dataOffset = -7; });
       }},
      {"range past the total length",
       [](const std::string& p) {
         DamageEntry(p, 2, [](kxw::PageEntry& e) { e.dataOffset = 0x7FFF0000; });
       }},
      {"directory block longer than its entries need",
       [](const std::string& p) {
         kxw::PackHeader h = pagrin::test::ReadHeader(p);
         h.blockLengthField += 52;
         pagrin::test::WriteHeader(p, h);
         // The page stays damaged as well, so that the case checks both.
         DamageEntry(p, 2, [](kxw::PageEntry& e) { e.dataLength = -1; });
       }},
  };
  for (const Case& c : cases) {
    const std::string pack =
        pagrin::test::MakeInsidePack(downloads_ / "Index.KXW", {60000, 800, 900, 700, 600});
    c.damage(pack);
    problems_.clear();
    CPagrinDoc doc(reader_.path().string());
    doc.SetView(&view_);
    doc.OnOpenDocument(pack);
    // At most five ticks are given; a complete pack should load on the first.
    for (int i = 0; i < 5 && doc.IsPolling(); ++i) doc.BufferingTimerProc();
    ASSERT_TRUE(doc.State().DocumentLoaded) << c.what;
    EXPECT_TRUE(problems_.empty()) << c.what;
    EXPECT_EQ(doc.PageCount(), 5) << c.what;
    // The count stays 5 although page 2 is damaged, while spread 1, which holds pages 2 and 3,
    // does not count.
    EXPECT_EQ(doc.CountDownloadedPages(), 5) << c.what;
    EXPECT_TRUE(doc.IsSpreadDownloaded(0)) << c.what;
    EXPECT_FALSE(doc.IsSpreadDownloaded(1)) << c.what << ": the spread of the damaged page";
    EXPECT_TRUE(doc.IsSpreadDownloaded(2)) << c.what;
    EXPECT_FALSE(doc.ReadPageData(2)) << c.what;
    // The undamaged pages on both sides of page 2 still read back exactly as written.
    for (int page : {0, 1, 3, 4}) {
      const auto data = doc.ReadPageData(page);
      ASSERT_TRUE(data) << c.what << " page " << page;
      EXPECT_EQ(std::string(data->bytes.begin(), data->bytes.end()),
                pagrin::test::ReadBytes(pack + ".page" + std::to_string(page)))
          << c.what << " page " << page;
    }
  }
}

TEST_F(DocumentTest, ADocumentOpenedWhileAProblemIsShownKeepsItsPoll) {
  const std::string bad =
      pagrin::test::MakePageFilePack(downloads_ / "Bad.KXW", {Download("a.pdf")});
  kxw::PackHeader h = pagrin::test::ReadHeader(bad);
  std::strcpy(h.idText, "Other");
  pagrin::test::WriteHeader(bad, h);
  const std::string good = pagrin::test::MakeInsidePack(downloads_ / "Good.KXW", {60000, 800});
  // A second start hands over its path while the user reads about the first.
  view_.onProblem = [&] { doc_.OnOpenDocument(good); };
  // The report about the bad pack runs onProblem, which opens the good pack while the report is
  // still in progress. The poll must then carry on with the good pack instead of ending.
  doc_.OnOpenDocument(bad);
  doc_.BufferingTimerProc();
  EXPECT_EQ(problems_.size(), 1u);
  EXPECT_EQ(doc_.PackPath(), good);
  EXPECT_TRUE(doc_.IsPolling());
  RunPoll();
  EXPECT_TRUE(doc_.State().DocumentLoaded);
  // The bad pack produces no second report after the switch.
  EXPECT_EQ(problems_.size(), 1u);
}

TEST_F(DocumentTest, RandomBytesNeverCrashTheReader) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> byte(0, 255);
  // Three sizes of random bytes, one beyond 48 KiB, must never load and may be reported at most
  // once.
  for (std::size_t size : {434u, 1000u, 70000u}) {
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(byte(random));
    const std::string pack = Download("Random.KXW");
    WriteFile(pack, bytes);
    CPagrinDoc doc(reader_.path().string());
    doc.SetView(&view_);
    doc.OnOpenDocument(pack);
    for (int i = 0; i < 5 && doc.IsPolling(); ++i) doc.BufferingTimerProc();
    EXPECT_FALSE(doc.State().DocumentLoaded);
    EXPECT_LE(problems_.size(), 1u);
    problems_.clear();
  }
}

TEST_F(DocumentTest, APackThatCannotBeReadAtLoadingSaysSo) {
  const std::string pack = pagrin::test::MakeInsidePack(downloads_ / "Index.KXW", {60000});
  doc_.OnOpenDocument(pack);
  // The pack is removed after opening, so LoadDocument itself fails to read it and reports
  // kCannotRead rather than kBadFormat.
  fs::remove(pack);
  EXPECT_FALSE(doc_.LoadDocument(pack));
  ASSERT_EQ(problems_.size(), 1u);
  EXPECT_EQ(problems_[0], Problem(DocumentProblem::kCannotRead, pack));
  EXPECT_FALSE(doc_.State().DocumentLoaded);
}

TEST_F(DocumentTest, TheWaitTimeHoldsAReadyPackForItsTicks) {
  // WaitTime=5 holds the ready pack back for five ticks. Width and Hieht set the wait panel size,
  // which is passed to the view when the document is opened.
  WriteFile(reader_ / "SetRead.ini", "[MAIN]\r\nWaitTime=5\r\nWidth=640\r\nHieht=420\r\n");
  const std::string pack = pagrin::test::MakeInsidePack(downloads_ / "Index.KXW", {60000, 800});
  doc_.OnOpenDocument(pack);
  EXPECT_EQ(view_.panelWidth, 640);
  EXPECT_EQ(view_.panelHeight, 420);
  std::vector<std::string> texts;
  int ticks = 0;
  while (doc_.IsPolling()) {
    doc_.BufferingTimerProc();
    ++ticks;
    if (!view_.progress.back().second.empty()) texts.push_back(view_.progress.back().second);
  }
  // Six ticks in all: five show the countdown from 5 down to 1, and the sixth loads the pack.
  EXPECT_EQ(ticks, 6);
  EXPECT_TRUE(doc_.State().DocumentLoaded);
  std::vector<std::string> expected;
  for (int s = 5; s >= 1; --s) {
    expected.push_back("正在缓冲数据 98 % ，预计还需要等待 " + std::to_string(s) + " 秒......");
  }
  EXPECT_EQ(texts, expected);
}

TEST_F(DocumentTest, ASecondOpenReplacesThePollAndTheShownDocument) {
  const std::string first = pagrin::test::MakeInsidePack(downloads_ / "A.KXW", {60000, 800});
  const std::string second =
      pagrin::test::MakeInsidePack(downloads_ / "晚报2012-03-04B1.KXW", {60000, 800, 900});

  // Opened while the first is still polled: one poll, on the second pack.
  doc_.OnOpenDocument(Download("missing.KXW"));
  // A missing pack only keeps the poll running, so the next open has to replace it.
  doc_.BufferingTimerProc();
  doc_.OnOpenDocument(first);
  EXPECT_EQ(doc_.PackPath(), first);
  EXPECT_TRUE(doc_.IsPolling());
  doc_.BufferingTimerProc();
  ASSERT_TRUE(doc_.State().DocumentLoaded);
  // The first pack has two pages, which make one spread.
  EXPECT_EQ(doc_.State().Spreads.size(), 1u);

  // The cache files of the first document go when the second loads; the global locks stay
  // the same objects, also while a worker of the first document holds one.
  const std::string cache = doc_.State().TempFolder + "/FKXW0TMin.tmp";
  EXPECT_EQ(doc_.State().TempFolder, pagrin::ReaderTempFolder());
  WriteFile(cache, "cache");
  // The addresses are kept to check later that the same lock objects remain.
  std::mutex* pdfLock = &pagrin::PdfLock();
  std::mutex* cacheLock = &pagrin::CacheBitmapLock();
  {
    // The PDF lock is held on this thread while the second pack opens, so the open must neither
    // take this lock nor replace it.
    std::unique_lock held(pagrin::PdfLock());
    view_.calls.clear();
    doc_.OnOpenDocument(second);
    // The first document's workers end before anything of the second is taken.
    EXPECT_EQ(view_.calls, (std::vector<std::string>{"stop", "wait", "clear"}));
    // The wait panel is set up from the second pack's file name and the reader folder's
    // FirstConfig.ini.
    EXPECT_EQ(view_.waiting.query, "BN=晚报&BD=2012-03-04&BI=B1");
    EXPECT_EQ(view_.waiting.configFile, reader_.path().string() + "/FirstConfig.ini");
    EXPECT_FALSE(doc_.State().DocumentLoaded);
  }
  EXPECT_EQ(&pagrin::PdfLock(), pdfLock);
  EXPECT_EQ(&pagrin::CacheBitmapLock(), cacheLock);
  doc_.BufferingTimerProc();
  ASSERT_TRUE(doc_.State().DocumentLoaded);
  // The first document's cache file is gone once the second document has loaded.
  EXPECT_FALSE(fs::exists(cache));
  // Loading the second pack stops workers and clears the display again before spread 0 is shown
  // and the view is told there are two spreads.
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"stop", "wait", "clear", "stop", "clear",
                                                   "show 0", "ready 2"}));
  EXPECT_EQ(doc_.State().Spreads.size(), 2u);
}

TEST_F(DocumentTest, AReadingSessionWritesItsRecordsAndPosition) {
  const std::string pack =
      pagrin::test::MakeInsidePack(downloads_ / "晨报2011-02-13A01.KXW", {60000, 800, 900});
  doc_.State().ViewWidth = 1016;
  doc_.State().ViewHeight = 600;
  doc_.OnOpenDocument(pack);
  const std::string before = Today();
  doc_.BufferingTimerProc();
  const std::string after = Today();
  ASSERT_TRUE(doc_.State().DocumentLoaded);
  const std::string writingDay = pagrin::test::ReadHeader(pack).date;
  const std::string prot = "PROT#NotFind#" + writingDay + "#3#1016#600#";
  const std::string opening = Logged();
  // The date is taken just before and just after the tick, so the check also passes if midnight
  // falls in between.
  EXPECT_TRUE(opening == prot + before + "#360;" || opening == prot + after + "#360;") << opening;
  EXPECT_EQ(doc_.OpeningRecord(), opening);

  doc_.State().CurrentSpreadIndex = 1;
  // The turn is made on spread index 1, which the log below records as 2.
  doc_.LogReadingAction("右翻", 700, 300, 700, 300);
  // Stored once the turns pause.
  QElapsedTimer waited;
  waited.start();
  while (kxw::ReadProfileString((reader_ / "SetRead.ini").string(), "MAIN", "ReadPagePos", "") !=
             "1" &&
         waited.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_EQ(kxw::ReadProfileString((reader_ / "SetRead.ini").string(), "MAIN", "ReadName", ""),
            "A01");
  EXPECT_EQ(kxw::ReadProfileString((reader_ / "SetRead.ini").string(), "MAIN", "ReadPagePos", ""),
            "1");
  WriteFile(doc_.State().TempFolder + "/FKXW1TMin.tmp", "cache");
  // Closing empties the cache folder and writes the exit record after the turn record.
  EXPECT_TRUE(doc_.PrepareToClose());
  EXPECT_FALSE(fs::exists(doc_.State().TempFolder + "/FKXW1TMin.tmp"));
  const std::string log = Logged();
  const std::size_t turn = log.find("右翻#2#");
  const std::size_t exit = log.find("EXIT#2#");
  ASSERT_NE(turn, std::string::npos) << log;
  ASSERT_NE(exit, std::string::npos) << log;
  EXPECT_LT(turn, exit);
  // The exit record ends the log with four zero fields.
  EXPECT_EQ(log.substr(log.size() - 9), "#0#0#0#0;");
}

TEST_F(DocumentTest, TheBufferingTimerRunsOnTheEventLoop) {
  const std::string pack = pagrin::test::MakeInsidePack(downloads_ / "Index.KXW", {60000, 800});
  doc_.OnOpenDocument(pack);
  QElapsedTimer guard;
  guard.start();
  // Nothing ticks by hand here, so the document's own timer must load the pack within 30 seconds
  // of event processing.
  while (!doc_.State().DocumentLoaded && guard.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
  EXPECT_TRUE(doc_.State().DocumentLoaded);
  EXPECT_FALSE(doc_.IsPolling());
}

TEST(DocumentExit, APathNamedExitEndsTheReader) {
  // On opening, the word exit ends the process with code 0, whatever its case, the folders before
  // it or the spaces around it. The abort after it ends the child in any other way, which fails
  // the expectation.
  for (const char* path : {"/down/issues/exit", "/down/ EXIT ", "exit"}) {
    EXPECT_EXIT(
        {
          CPagrinDoc doc(kxw::test::TempFolder().path().string());
          doc.OnOpenDocument(path);
          std::abort();
        },
        ::testing::ExitedWithCode(0), "")
        << path;
  }
}

// The document reaches the user only through its view: this program, which links the
// document and what it needs, has no widget library loaded.
TEST(DocumentLayerTest, LinksNoWidgets) {
  std::vector<std::string> loaded;
  // dl_iterate_phdr visits every shared object loaded in this process, and each name is checked
  // for the Qt widgets library.
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* names) {
        static_cast<std::vector<std::string>*>(names)->push_back(info->dlpi_name);
        return 0;
      },
      &loaded);
  ASSERT_FALSE(loaded.empty());
  for (const std::string& name : loaded) EXPECT_EQ(name.find("Qt6Widgets"), std::string::npos);
}

}  // namespace
