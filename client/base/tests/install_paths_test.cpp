// Where Harrowen finds its install tree.
#include "client/base/install_paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "client/base/service_addresses.h"
#include "platform/win/registry.h"
#include "tests/support/test_folder.h"

namespace {

using win::Hive;
using win::Registry;

// Checks the order of sources: first the program folder, then a registry entry that wins over it,
// then KXW_INSTALL_DIR, which wins over both; each answer loses its trailing slash.
TEST(InstallPathsTest, OverrideThenRegistryThenProgramFolder) {
  unsetenv("KXW_INSTALL_DIR");
  EXPECT_EQ(harrowen::ResolveInstallDir("/opt/prog/"), "/opt/prog");
  ASSERT_TRUE(Registry::WriteText(Hive::LocalMachine, "SOFTWARE\\KXWSoft", "", "/srv/My Tree"));
  EXPECT_EQ(harrowen::ResolveInstallDir("/opt/prog"), "/srv/My Tree");
  setenv("KXW_INSTALL_DIR", "/tmp/private/", 1);
  EXPECT_EQ(harrowen::ResolveInstallDir("/opt/prog"), "/tmp/private");
}

TEST(InstallPathsTest, TreeAtTheRootGivesValidPaths) {
  unsetenv("KXW_INSTALL_DIR");
  // A tree at the root "/" resolves to an empty text once its trailing slash is gone, and the
  // paths under it still begin with "/".
  ASSERT_TRUE(Registry::WriteText(Hive::LocalMachine, "SOFTWARE\\KXWSoft", "", "/"));
  const std::string root = harrowen::ResolveInstallDir("/opt/prog");
  EXPECT_EQ(root, "");
  const harrowen::InstallPaths paths = harrowen::PathsUnder(root);
  EXPECT_EQ(paths.settingsFile, "/System/SysData.dat");
  EXPECT_EQ(paths.readerCommand, "/Reader/Pagrin ");
  // A blank in the tree's name is kept as it is in the derived paths.
  EXPECT_EQ(harrowen::PathsUnder("/a b").linksFile, "/a b/default/zdypanel.dat");
}

TEST(ServiceAddressesTest, BuiltInUnlessTheTreeNamesAnother) {
  kxw::test::TempFolder tree;
  const auto builtIn = harrowen::BuiltInBtBases(tree.path().string());
  ASSERT_EQ(builtIn.size(), 6u);
  EXPECT_EQ(builtIn[0].rfind("http://", 0), 0u);
  std::filesystem::create_directories(tree / "System");
  // Only BtBase2 is set, so bases[1] changes and bases[0] keeps its built-in value; the file uses
  // CRLF line ends.
  kxw::test::WriteFile(tree / "System" / "Service.ini",
                       "[MAIN]\r\nBtBase2=http://127.0.0.1:81\r\n");
  const auto bases = harrowen::BuiltInBtBases(tree.path().string());
  EXPECT_EQ(bases[1], "http://127.0.0.1:81");
  EXPECT_EQ(bases[0], builtIn[0]);
}

}  // namespace
