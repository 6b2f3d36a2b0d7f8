// The download records on the installed data.mdb: request writes, finishing, deleting and
// the library's views, with hostile values that must change only their own row.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/downloads/download_records.h"
#include "install/client_databases.h"
#include "tests/support/test_folder.h"

namespace harrowen {
namespace {

// Each test gets a fresh data.mdb, built by the installer's routine in its own temporary folder.
class DownloadRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(install::CreateDataDb((folder_ / "data.mdb").string()), "");
    ASSERT_TRUE(data_.Open((folder_ / "data.mdb").string()));
  }
  // The local file name ends in name plus id, so distinct ids give distinct paths under "/d".
  RecordRequest Request(const std::string& id, const std::string& name = "晨报2026-12-13") {
    return {"http://127.0.0.1/p/" + id + ".KXW",
            "/d/" + name + id + ".KXW",
            name,
            id,
            "北京",
            "报纸",
            "http://127.0.0.1/intro"};
  }
  // Counts rows through the kAll library view.
  int Rows() { return static_cast<int>(records_.Library(LibraryView::kAll)->size()); }

  kxw::test::TempFolder folder_;
  db::Connection data_;
  // Declared after data_, so the connection is constructed before the records that hold it.
  DownloadRecords records_{data_};
};

// A second write for the same BookID updates the row: it goes back to unfinished, ReaderCount
// rises from "1" to "2", and the row count stays 1. StartDownTime begins with today's date and two
// blanks.
TEST_F(DownloadRecordsTest, FileDownloadInsertsThenUpdatesTheSameRow) {
  ASSERT_TRUE(records_.WriteFileDownload(Request("A01")));
  auto row = records_.FindByBookId("A01");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->DownStart, kDownUnfinished);
  EXPECT_EQ(row->ReaderCount, "1");
  EXPECT_EQ(row->CreateDate, TodayText());
  EXPECT_EQ(row->StartDownTime.substr(0, 12), TodayText() + "  ");
  EXPECT_EQ(row->BookName, "晨报2026-12-13");
  EXPECT_EQ(row->JsBzKwUrl, "http://127.0.0.1/intro");

  EXPECT_TRUE(records_.MarkBookDone("A01"));
  EXPECT_EQ(records_.FindByBookId("A01")->DownStart, kDownFinished);
  EXPECT_FALSE(records_.FindByBookId("A01")->EndDownTime.empty());
  ASSERT_TRUE(records_.WriteFileDownload(Request("A01")));
  row = records_.FindByBookId("A01");
  EXPECT_EQ(row->DownStart, kDownUnfinished);
  EXPECT_EQ(row->ReaderCount, "2");
  EXPECT_EQ(Rows(), 1);
}

// Unknown keys still answer true. MarkTorrentDone and DeleteTorrentRecord key on the info hash in
// Url_FileName, so BookID "A01" matches nothing there.
TEST_F(DownloadRecordsTest, MarkingOrDeletingAnUnknownKeyChangesNothing) {
  ASSERT_TRUE(records_.WriteFileDownload(Request("A01")));
  EXPECT_TRUE(records_.MarkBookDone("A02"));
  EXPECT_TRUE(records_.MarkTorrentDone("A01"));
  EXPECT_TRUE(records_.DeleteTorrentRecord("A01"));
  EXPECT_EQ(records_.FindByBookId("A01")->DownStart, kDownUnfinished);
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(records_.FolderOfTorrent("nohash"), "");
}

// A torrent request holds kNotFile in Url_FileName, and its BookName joins name and date: "晨报"
// plus "2026-12-13".
TEST_F(DownloadRecordsTest, TorrentRowsAreKeyedByInfoHashOnceFetched) {
  ASSERT_TRUE(records_.WriteTorrentRequest(Request("T1", "晨报"), "2026-12-13"));
  EXPECT_EQ(records_.FindByBookId("T1")->Url_FileName, kNotFile);
  EXPECT_EQ(records_.FindByBookId("T1")->BookName, "晨报2026-12-13");
  EXPECT_TRUE(records_.DeleteTorrentRecord("0123456789abcdef0123456789abcdef01234567"));
  EXPECT_EQ(Rows(), 1);  // "NotFile" rows are not removed by an info hash
  // Writing a hash and a local file directly lets FolderOfTorrent answer the parent folder:
  // "/d/x/f.KXW" gives "/d/x".
  ASSERT_TRUE(
      data_.Execute("UPDATE DownName SET Url_FileName='abc', Locat_DownFileName='/d/x/f.KXW'"));
  EXPECT_EQ(records_.FolderOfTorrent("abc"), "/d/x");
  EXPECT_TRUE(records_.MarkTorrentDone("abc"));
  EXPECT_EQ(records_.FindByBookId("T1")->DownStart, kDownFinished);
  EXPECT_TRUE(records_.DeleteTorrentRecord("abc"));
  EXPECT_EQ(Rows(), 0);
}

// A (http) and D (https) are finished file downloads, so their state files go. B is unfinished,
// and C is a torrent request, so both stay even though C is marked done.
TEST_F(DownloadRecordsTest, ClearFinishedHttpStatesLeavesUnfinishedAndTorrentStates) {
  namespace fs = std::filesystem;
  fs::create_directory(folder_ / "TBINI");
  for (const char* id : {"A", "B", "C", "D"})
    kxw::test::WriteFile(folder_ / "TBINI" / (std::string("报") + id + ".sta"), "x");
  ASSERT_TRUE(records_.WriteFileDownload(Request("A", "报")));
  RecordRequest secure = Request("D", "报");
  secure.url = "https://127.0.0.1/p/D.KXW";
  ASSERT_TRUE(records_.WriteFileDownload(secure));
  EXPECT_TRUE(records_.MarkBookDone("D"));
  ASSERT_TRUE(records_.WriteFileDownload(Request("B", "报")));
  ASSERT_TRUE(records_.WriteTorrentRequest(Request("C", "报"), ""));
  EXPECT_TRUE(records_.MarkBookDone("A"));
  EXPECT_TRUE(records_.MarkBookDone("C"));
  records_.ClearFinishedHttpStates((folder_ / "TBINI").string());
  EXPECT_FALSE(fs::exists(folder_ / "TBINI" / "报A.sta"));
  EXPECT_FALSE(fs::exists(folder_ / "TBINI" / "报D.sta"));
  EXPECT_TRUE(fs::exists(folder_ / "TBINI" / "报B.sta"));
  EXPECT_TRUE(fs::exists(folder_ / "TBINI" / "报C.sta"));
}

// Every operation with a hostile key touches only the row of that key.
TEST_F(DownloadRecordsTest, HostileValuesChangeOnlyTheirOwnRow) {
  const std::string invalid = std::string("\xB1\xA8\xFF\xFE", 4);  // GBK and invalid bytes
  // Quotes, SQL text, the LIKE wildcards % and _, and keys that prefix one another ("1", "10",
  // "100%"). Any quoting or pattern leak would then touch a neighbouring row.
  const std::vector<std::string> hostile = {"1' OR '1'='1",
                                            "1'; DELETE FROM DownName; --",
                                            "%",
                                            "_",
                                            "1%",
                                            std::string(1024, '\''),
                                            "报纸\"'" + invalid,
                                            "1",
                                            "10",
                                            "100%"};
  for (const std::string& id : hostile) ASSERT_TRUE(records_.WriteFileDownload(Request(id, id)));
  ASSERT_EQ(Rows(), static_cast<int>(hostile.size()));
  for (const std::string& id : hostile) {
    SCOPED_TRACE(id);
    // After each mark, exactly one row is finished; the rewrite below resets it before the next
    // key.
    EXPECT_TRUE(records_.MarkBookDone(id));
    for (const std::string& other : hostile) {
      const auto row = records_.FindByBookId(other);
      ASSERT_TRUE(row);
      EXPECT_EQ(row->BookName, other);
      EXPECT_EQ(row->DownStart == kDownFinished, other == id);
    }
    ASSERT_TRUE(records_.WriteFileDownload(Request(id, id)));  // back to unfinished
  }
  // "%" matches no region, so the region is compared exactly rather than as a pattern.
  EXPECT_EQ(records_.Library(LibraryView::kRegion, "%")->size(), 0u);
  EXPECT_EQ(records_.Library(LibraryView::kRegion, "北京")->size(), hostile.size());
  for (const std::string& id : hostile) {
    // Each deletion removes exactly one row, and the rewrite restores the count before the next
    // key.
    EXPECT_TRUE(records_.DeleteHttpRecord(id));
    EXPECT_FALSE(records_.FindByBookId(id));
    EXPECT_EQ(Rows(), static_cast<int>(hostile.size()) - 1);
    ASSERT_TRUE(records_.WriteFileDownload(Request(id, id)));
  }
  EXPECT_EQ(Rows(), static_cast<int>(hostile.size()));
}

TEST_F(DownloadRecordsTest, LibraryViewsByDate) {
  ASSERT_TRUE(records_.WriteFileDownload(Request("A")));
  // Only the first row's CreateDate is moved back. kOneDay of that date finds 1 row, and
  // kDayAndBefore of today finds both.
  EXPECT_TRUE(data_.Execute("UPDATE DownName SET CreateDate='2026-01-02'"));
  ASSERT_TRUE(records_.WriteFileDownload(Request("B")));
  EXPECT_EQ(records_.Library(LibraryView::kOneDay, "2026-01-02")->size(), 1u);
  EXPECT_EQ(records_.Library(LibraryView::kDayAndBefore, TodayText())->size(), 2u);
  EXPECT_EQ(records_.Library(LibraryView::kExport)->size(), 2u);
}

}  // namespace
}  // namespace harrowen
