/*
 * Checks LoadSwarmletSettings and BtEngineSettings: the built-in values when there is no file,
 * each [MAIN] key of the file replacing its value, and engine discovery turned on only when the
 * setting and the KXW_NO_DISCOVERY environment variable both allow it.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "swarmlet/swarmlet_settings.h"
#include "tests/support/test_folder.h"

namespace swarmlet {
namespace {

using kxw::test::TempFolder;
using kxw::test::WriteFile;

TEST(SwarmletSettings, BuiltInValuesWithoutAFile) {
  TempFolder folder;
  const SwarmletSettings settings = LoadSwarmletSettings((folder / "Swarmlet.ini").string());
  EXPECT_EQ(settings.identifier, bt::kDefaultIdentifier);
  EXPECT_EQ(settings.identifier.size(), 38u);
  EXPECT_EQ(settings.referer, httpftp::kDefaultReferer);
  EXPECT_EQ(settings.user_agent, "qzv_down");
  EXPECT_TRUE(settings.network_discovery);
  EXPECT_EQ(settings.listen_address, "0.0.0.0");
}

TEST(SwarmletSettings, TheFileReplacesEachValue) {
  TempFolder folder;
  WriteFile(folder / "Swarmlet.ini",
            "[MAIN]\r\nIdentifier=Harrow 2.0\r\nReferer=http://ref.example/\r\n"
            "UserAgent=ua-test\r\nNetworkDiscovery=0\r\nListenAddress=127.0.0.1\r\n");
  const SwarmletSettings settings = LoadSwarmletSettings((folder / "Swarmlet.ini").string());
  EXPECT_EQ(settings.identifier, "Harrow 2.0");
  EXPECT_EQ(settings.referer, "http://ref.example/");
  EXPECT_EQ(settings.user_agent, "ua-test");
  EXPECT_FALSE(settings.network_discovery);
  EXPECT_EQ(settings.listen_address, "127.0.0.1");
}

// Discovery stays on only when the setting is true and the variable is unset or other than "1";
// "0" does not turn it off.
TEST(SwarmletSettings, DiscoveryNeedsBothTheSettingAndTheEnvironment) {
  const struct {
    bool setting;
    const char* environment;  // null: unset
    bool discovery;
  } cases[] = {{true, nullptr, true},
               {true, "1", false},
               {true, "0", true},
               {false, nullptr, false},
               {false, "0", false}};
  for (const auto& c : cases) {
    if (c.environment) {
      setenv("KXW_NO_DISCOVERY", c.environment, 1);
    } else {
      unsetenv("KXW_NO_DISCOVERY");
    }
    SwarmletSettings settings;
    settings.network_discovery = c.setting;
    EXPECT_EQ(BtEngineSettings(settings).network_discovery, c.discovery)
        << c.setting << " " << (c.environment ? c.environment : "unset");
  }
  // The loop's last case unsets the variable, so this sets it back to "1" for the rest of the
  // process.
  setenv("KXW_NO_DISCOVERY", "1", 1);
}

}  // namespace
}  // namespace swarmlet
