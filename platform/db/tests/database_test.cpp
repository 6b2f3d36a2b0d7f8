// The database layer on real SQLite files.
#include "platform/db/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "tests/support/test_folder.h"
#include "tests/support/turkish_locale.h"

namespace {

namespace fs = std::filesystem;
using kxw::test::ReadFile;

// Each test gets a fresh temporary folder holding one SQLite file with a table t and a single row
// ('a', 7, 2.5, NULL).
class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sqlite3* handle = nullptr;
    // The file is made with raw sqlite3 calls because Connection::Open never creates a file.
    ASSERT_EQ(sqlite3_open(file_.c_str(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle,
                           "CREATE TABLE t (name TEXT, n INTEGER, r REAL, pic BLOB);"
                           "INSERT INTO t VALUES ('a', 7, 2.5, NULL);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The raw handle is closed first, so the connection under test is the only one open on the
    // file.
    sqlite3_close(handle);
    ASSERT_TRUE(connection_.Open(file_));
  }

  kxw::test::TempFolder folder_;
  // This depends on member order: folder_ is declared before file_, so it exists when the path is
  // built.
  std::string file_ = (folder_ / "data.mdb").string();
  db::Connection connection_;
};

TEST_F(DatabaseTest, OpeningNeverCreatesAFileAndRefusesWhatIsNoDatabase) {
  db::Connection other;
  // A missing path fails, and the check after it shows that Open left no file behind.
  EXPECT_FALSE(other.Open((folder_ / "missing.mdb").string()));
  EXPECT_FALSE(fs::exists(folder_ / "missing.mdb"));
  kxw::test::WriteFile(folder_ / "text.mdb", "this is not a database, only some text\n");
  EXPECT_FALSE(other.Open((folder_ / "text.mdb").string()));
  // A failed Open leaves the connection closed.
  EXPECT_FALSE(other.IsOpen());
}

TEST_F(DatabaseTest, ValuesTravelAsParametersAndComeBackUnchanged) {
  // Texts that would change a statement joined from pieces stay plain values.
  for (const std::string& value : {std::string("O'Brien"), std::string("x'); DROP TABLE t; --"),
                                   std::string("晨报 ''\"%_"), std::string()}) {
    // Table t holds a single row, so each UPDATE reports exactly 1 changed row.
    ASSERT_EQ(connection_.Execute("UPDATE t SET name=?", {value}), 1) << value;
    db::Query query;
    ASSERT_TRUE(query.Open(connection_, "SELECT * FROM t WHERE name=?", {value}));
    ASSERT_EQ(query.RecordCount(), 1u) << value;
    // The column is asked for as "NAME" while it was created as "name", so this also checks
    // case-insensitive lookup.
    EXPECT_EQ(query.FieldText("NAME"), value);
  }
  EXPECT_TRUE(connection_.HasTable("t"));
}

TEST_F(DatabaseTest, ColumnsReadAsTextInTheCLocale) {
  db::Query query;
  ASSERT_TRUE(query.Open(connection_, "SELECT n, r, pic, name FROM t"));
  // Numbers come back in the C locale: 7 as "7" and 2.5 as "2.5", with a point rather than a
  // comma.
  EXPECT_EQ(query.FieldText("n"), "7");
  EXPECT_EQ(query.FieldText("r"), "2.5");
  EXPECT_EQ(query.FieldText("pic"), "");  // NULL
  EXPECT_EQ(query.FieldText("nothing"), "");
  // Next moves past the only row, and a read with no current row gives "".
  query.Next();
  EXPECT_TRUE(query.Eof());
  EXPECT_EQ(query.FieldText("name"), "");
}

// Column names fold ASCII letters only, whatever the user's locale: under a Turkish one the C
// library's folds leave "I" and "i" apart.
TEST_F(DatabaseTest, ColumnNamesMatchInAnyAsciiCaseUnderATurkishLocale) {
  const kxw::test::TurkishLocale turkish;
  // The test is skipped where the Turkish locale cannot be set.
  if (!turkish.Active()) GTEST_SKIP() << "tr_TR.UTF-8 cannot be made here";
  db::Query query;
  ASSERT_TRUE(query.Open(connection_, "SELECT n AS Locat_DownFileName, name FROM t"));
  // Both all-upper and all-lower spellings match the mixed-case alias, which needs the ASCII 'I'
  // and 'i' to fold together.
  EXPECT_EQ(query.FieldText("LOCAT_DOWNFILENAME"), "7");
  EXPECT_EQ(query.FieldText("locat_downfilename"), "7");
  EXPECT_FALSE(query.HasField("Locat_DownF\xC4\xB1leName"));  // with a dotless i
}

TEST_F(DatabaseTest, WrongStatementsAndParameterCountsFail) {
  // A table that does not exist makes Execute return nothing.
  EXPECT_FALSE(connection_.Execute("UPDATE nowhere SET a=?", {std::string("x")}));
  // One placeholder with no parameter fails.
  EXPECT_FALSE(connection_.Execute("UPDATE t SET name=?", {}));
  db::Query query;
  // Two parameters for one placeholder also fail, and the query is left empty.
  EXPECT_FALSE(query.Open(connection_, "SELECT * FROM t WHERE name=?",
                          {std::string("a"), std::string("b")}));
  EXPECT_TRUE(query.Eof());
}

TEST_F(DatabaseTest, BlobIsWrittenWholeToAFile) {
  struct Case {
    std::size_t size;
  };
  // The sizes are 2500 (two full 1000-byte blocks and a 500-byte rest), 0, exactly 1000 (one
  // block) and 1.
  for (const Case c : {Case{2500}, Case{0}, Case{1000}, Case{1}}) {
    std::string bytes(c.size, '\0');
    // Byte i is i*7+3, so byte 0 is 3 and byte 1 is 10; a block that is lost, repeated or out of
    // order changes the file.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    ASSERT_EQ(connection_.Execute("UPDATE t SET pic=?", {db::Blob{bytes}}), 1);
    db::Query query;
    ASSERT_TRUE(query.Open(connection_, "SELECT pic FROM t"));
    const fs::path out = folder_ / "Pictemp.bmp";
    // The 5000-byte old file must end up exactly the blob's length, which shows it is replaced,
    // not overwritten in place.
    kxw::test::WriteFile(out, std::string(5000, 'x'));  // an old, longer file is replaced
    ASSERT_TRUE(db::SaveBlobToFile(query, "pic", out.string()));
    EXPECT_EQ(ReadFile(out), bytes) << c.size;
  }
}

TEST_F(DatabaseTest, BlobToAFileThatCannotBeCreatedIsAnError) {
  db::Query query;
  ASSERT_TRUE(query.Open(connection_, "SELECT pic FROM t"));
  // The parent folders do not exist, so the file cannot be created and the call returns false.
  EXPECT_FALSE(db::SaveBlobToFile(query, "pic", (folder_ / "no" / "such" / "x").string()));
}

}  // namespace
