// A PicData.mdb without its table Main: after the login Harrowen tells the user that it cannot
// read it and ends as a failure, where it used to end with success and no word.
#include <gtest/gtest.h>

#include <string>

#include "platform/db/database.h"
#include "tests/e2e/client_tree.h"

namespace {

TEST(PortalDataTest, PicDataWithoutItsTableIsToldAndEndsTheProgramAsAFailure) {
  kxw::test::ClientTree tree;
  ASSERT_NO_FATAL_FAILURE(tree.SetUp());
  tree.StartStandIn();
  {
    db::Connection picData;
    ASSERT_TRUE(picData.Open((tree.Root() / "PicData.mdb").string()));
    ASSERT_TRUE(picData.Execute("DROP TABLE Main").has_value());
  }
  const pid_t harrowen = tree.StartHarrowen();
  EXPECT_TRUE(kxw::test::ExitedWith(tree.Processes().Wait(harrowen), 1));
  EXPECT_NE(tree.Messages().find("PicData.mdb"), std::string::npos);
}

}  // namespace
