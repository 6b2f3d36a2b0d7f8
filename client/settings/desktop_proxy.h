// The browser's proxy as the desktop configures it, for the settings dialog's
// 使用浏览器的网络设置: the environment (http_proxy, HTTP_PROXY) first, else GNOME's proxy
// settings (org.gnome.system.proxy). The answer has the shape the dialog expects: whether a
// proxy is on and its server text ("host:port", or entries "scheme=host:port" joined by ";").
#pragma once

#include <functional>
#include <string>

namespace harrowen {

struct DesktopProxy {
  enum class State { kUnknown, kOff, kOn };
  State state = State::kUnknown;
  std::string server;
};

// Where the desktop's proxy is read. Both are required: ReadDesktopProxy checks them.
struct DesktopProxySources {
  std::function<std::string(const char* name)> environment;  // "" when unset
  // `gsettings get schema key` as printed ("" when there is no such setting).
  std::function<std::string(const std::string& schema, const std::string& key)> gsettings;
};
// The process environment and the gsettings program (answers within 2 seconds).
DesktopProxySources SystemDesktopProxySources();

DesktopProxy ReadDesktopProxy(const DesktopProxySources& sources);

// What the dialog's fields become: `change` false leaves them as they are.
struct BrowserProxyFields {
  bool change = false;
  int type = 0;            // "不使用代理" or "Http 代理，匿名访问"
  std::string host, port;  // user and password are emptied whenever `change`
};
BrowserProxyFields FieldsOfDesktopProxy(const DesktopProxy& proxy);

}  // namespace harrowen
