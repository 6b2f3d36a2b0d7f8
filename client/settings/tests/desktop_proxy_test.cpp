/*
 * Checks how the desktop's proxy is found from environment variables and GNOME settings, and how
 * its server text becomes the dialog's type, host and port.
 */
#include "client/settings/desktop_proxy.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using State = harrowen::DesktopProxy::State;

// Fakes both sources from maps captured by value. A gsettings key is looked up as "schema key",
// and anything missing reads as an empty string.
harrowen::DesktopProxySources Sources(std::map<std::string, std::string> env,
                                      std::map<std::string, std::string> gnome) {
  harrowen::DesktopProxySources sources;
  sources.environment = [env](const char* name) {
    const auto found = env.find(name);
    return found == env.end() ? std::string() : found->second;
  };
  sources.gsettings = [gnome](const std::string& schema, const std::string& key) {
    const auto found = gnome.find(schema + " " + key);
    return found == gnome.end() ? std::string() : found->second;
  };
  return sources;
}

// Values are given as gsettings prints them, quoted and ending in a line break. The environment's
// scheme, credentials and trailing slash are dropped from the server, and GNOME's automatic mode
// stays unknown.
TEST(DesktopProxyTest, EnvironmentThenGnome) {
  struct Case {
    const char* name;
    harrowen::DesktopProxySources sources;
    State state;
    std::string server;
  } cases[] = {
      {"nothing", Sources({}, {}), State::kUnknown, ""},
      {"environment", Sources({{"http_proxy", "http://u:p@proxy.lan:3128/"}}, {}), State::kOn,
       "proxy.lan:3128"},
      {"upper-case environment", Sources({{"HTTP_PROXY", "proxy.lan:8080"}}, {}), State::kOn,
       "proxy.lan:8080"},
      {"gnome off", Sources({}, {{"org.gnome.system.proxy mode", "'none'\n"}}), State::kOff, ""},
      {"gnome manual",
       Sources({}, {{"org.gnome.system.proxy mode", "'manual'\n"},
                    {"org.gnome.system.proxy.http host", "'gw.lan'\n"},
                    {"org.gnome.system.proxy.http port", "8118\n"}}),
       State::kOn, "http=gw.lan:8118"},
      {"gnome automatic", Sources({}, {{"org.gnome.system.proxy mode", "'auto'\n"}}),
       State::kUnknown, ""},
  };
  for (const Case& c : cases) {
    const harrowen::DesktopProxy proxy = harrowen::ReadDesktopProxy(c.sources);
    EXPECT_EQ(proxy.state, c.state) << c.name;
    EXPECT_EQ(proxy.server, c.server) << c.name;
  }
}

// A state that is on always changes the fields to type 4. It takes the host and port of a plain
// host:port, or of the list's http= entry, and otherwise leaves both empty. Off changes the fields
// to type 0, and unknown changes nothing.
TEST(DesktopProxyTest, DialogFieldsOfTheServerText) {
  struct Case {
    State state;
    std::string server;
    bool change;
    int type;
    std::string host, port;
  } cases[] = {
      {State::kOn, "a:80", true, 4, "a", "80"},
      {State::kOn, "ftp=a:21;http=b:8080", true, 4, "b", "8080"},
      {State::kOn, "ftp=a:21;https=c:443", true, 4, "", ""},
      {State::kOn, "a:b:c", true, 4, "", ""},
      {State::kOn, "x", true, 4, "", ""},
      {State::kOff, "", true, 0, "", ""},
      {State::kUnknown, "a:80", false, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    const harrowen::BrowserProxyFields fields = harrowen::FieldsOfDesktopProxy({c.state, c.server});
    EXPECT_EQ(fields.change, c.change);
    EXPECT_EQ(fields.type, c.type);
    EXPECT_EQ(fields.host, c.host);
    EXPECT_EQ(fields.port, c.port);
  }
}

}  // namespace
