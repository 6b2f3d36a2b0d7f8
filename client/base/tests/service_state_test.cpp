// The service state record on the databases that the install step creates.
#include "client/base/service_state.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "install/client_databases.h"
#include "platform/db/database.h"
#include "tests/support/test_folder.h"
#include "tests/support/trace_recorder.h"

namespace {

using harrowen::ReadServiceStateFile;
using harrowen::WriteServiceStateFile;

// Each test starts from a fresh data.mdb made by the install step; CreateDataDb answers an empty
// text on success.
class ServiceStateTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(install::CreateDataDb(file_), ""); }
  kxw::test::TempFolder folder_;
  // Initialised after folder_, which is declared before it, so the folder's path is ready.
  std::string file_ = (folder_ / "data.mdb").string();
};

TEST_F(ServiceStateTest, ShippedRecordHoldsTheDefaultsAndThePlaceholderLoginHost) {
  const auto state = ReadServiceStateFile(file_);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->at("IDName"), "");  // no user id yet: a first run
  EXPECT_EQ(state->at("FirstBut"), "-1");
  EXPECT_EQ(state->at("FirstButTimer"), "3000");
  EXPECT_EQ(state->at("MainUrl"), "http://QZVLOGINHOST");
}

TEST_F(ServiceStateTest, ValuesRoundTripAsTheyAreAndOthersStay) {
  // Quotes, a statement separator and a comment marker must come back unchanged, because values
  // are bound as parameters and never spliced into the SQL.
  const std::string odd = "O'Neil \"x\"'; DELETE FROM InitStart; --";
  // Two rounds show that a second write updates the same row rather than adding one; the count
  // below checks this.
  for (int write = 0; write < 2; ++write) {  // each write opens and closes the database
    ASSERT_TRUE(WriteServiceStateFile(file_, {{"IDName", odd}, {"Add2", "广东"}}));
    const auto state = ReadServiceStateFile(file_);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->at("IDName"), odd);
    EXPECT_EQ(state->at("Add2"), "广东");
    // A column that is not written keeps its shipped value.
    EXPECT_EQ(state->at("FirstButTimer"), "3000");
  }
  db::Connection connection;
  ASSERT_TRUE(connection.Open(file_));
  db::Query rows;
  ASSERT_TRUE(rows.Open(connection, "SELECT count(*) AS n FROM InitStart"));
  EXPECT_EQ(rows.FieldText("n"), "1");
}

TEST_F(ServiceStateTest, NullColumnReadsEmpty) {
  db::Connection connection;
  ASSERT_TRUE(connection.Open(file_));
  // Raw SQL writes a NULL, which the record's helpers never do; the connection is closed before
  // the file variant opens its own.
  ASSERT_TRUE(connection.Execute("UPDATE InitStart SET IDName=NULL"));
  connection.Close();
  EXPECT_EQ(ReadServiceStateFile(file_)->at("IDName"), "");
}

TEST_F(ServiceStateTest, MissingRowIsCreatedWithItsDefaultsByTheNextWrite) {
  db::Connection connection;
  ASSERT_TRUE(connection.Open(file_));
  ASSERT_TRUE(connection.Execute("DELETE FROM InitStart"));
  connection.Close();
  // With no row, the read still succeeds and every column is empty.
  EXPECT_EQ(ReadServiceStateFile(file_)->at("FirstBut"), "");  // nothing there yet
  ASSERT_TRUE(WriteServiceStateFile(file_, {{"Add4", "x"}}));
  const auto state = ReadServiceStateFile(file_);
  EXPECT_EQ(state->at("Add4"), "x");
  // Columns not written take the table's defaults from the row that the write inserted.
  EXPECT_EQ(state->at("FirstBut"), "-1");
  EXPECT_EQ(state->at("MainUrl"), "http://QZVLOGINHOST");
}

TEST_F(ServiceStateTest, UnknownColumnsAndMissingDatabasesWriteNothing) {
  // One bad name rejects the whole list, so the valid IDName is not written either.
  EXPECT_FALSE(WriteServiceStateFile(file_, {{"IDName", "a"}, {"IDName=1 --", "b"}}));
  EXPECT_EQ(ReadServiceStateFile(file_)->at("IDName"), "");
  EXPECT_FALSE(WriteServiceStateFile((folder_ / "none.mdb").string(), {{"IDName", "a"}}));
  EXPECT_FALSE(ReadServiceStateFile((folder_ / "none.mdb").string()));
  // Opening a missing database fails rather than creating the file.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "none.mdb"));
}

TEST_F(ServiceStateTest, ADatabaseWithoutTheRecordIsTracedWithTheCause) {
  kxw::test::TraceRecorder trace("harrowen.base");
  {
    db::Connection data;
    ASSERT_TRUE(data.Open(file_));
    ASSERT_TRUE(data.Execute("DROP TABLE InitStart").has_value());
  }
  EXPECT_FALSE(ReadServiceStateFile(file_));
  // The trace must carry both the message and the table's name, which comes from the connection's
  // last error.
  EXPECT_TRUE(trace.Has({"the service state cannot be read", "InitStart"}));
}

}  // namespace
