#include "client/settings/desktop_proxy.h"

#include <QProcess>
#include <QString>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "client/base/required_hooks.h"
#include "common/text_ops.h"

namespace harrowen {
namespace {

// "host:port" of a proxy address such as "http://user:secret@host:port/".
std::string HostAndPort(std::string address) {
  if (const auto scheme = address.find("://"); scheme != std::string::npos)
    address.erase(0, scheme + 3);
  if (const auto slash = address.find('/'); slash != std::string::npos) address.erase(slash);
  if (const auto at = address.rfind('@'); at != std::string::npos) address.erase(0, at + 1);
  return address;
}

std::string Unquoted(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
    text = text.substr(1, text.size() - 2);
  return text;
}

// GNOME's integer settings print as "8080" or "uint32 8080".
std::string NumberText(std::string text) {
  text = Unquoted(std::move(text));
  if (const auto blank = text.rfind(' '); blank != std::string::npos) text.erase(0, blank + 1);
  return text;
}

}  // namespace

DesktopProxySources SystemDesktopProxySources() {
  DesktopProxySources sources;
  sources.environment = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  };
  sources.gsettings = [](const std::string& schema, const std::string& key) {
    QProcess process;
    process.start(
        QStringLiteral("gsettings"),
        {QStringLiteral("get"), QString::fromStdString(schema), QString::fromStdString(key)});
    if (!process.waitForFinished(2000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
      process.kill();
      process.waitForFinished(1000);
      return std::string();
    }
    return process.readAllStandardOutput().toStdString();
  };
  return sources;
}

DesktopProxy ReadDesktopProxy(const DesktopProxySources& sources) {
  RequireHooks("DesktopProxySources", {{"environment", bool(sources.environment)},
                                       {"gsettings", bool(sources.gsettings)}});
  DesktopProxy proxy;
  for (const char* name : {"http_proxy", "HTTP_PROXY"}) {
    const std::string value = sources.environment(name);
    if (!value.empty()) {
      proxy.state = DesktopProxy::State::kOn;
      proxy.server = HostAndPort(value);
      return proxy;
    }
  }
  const std::string mode = Unquoted(sources.gsettings("org.gnome.system.proxy", "mode"));
  if (mode == "none") {
    proxy.state = DesktopProxy::State::kOff;
  } else if (mode == "manual") {
    proxy.state = DesktopProxy::State::kOn;
    const std::string host = Unquoted(sources.gsettings("org.gnome.system.proxy.http", "host"));
    const std::string port = NumberText(sources.gsettings("org.gnome.system.proxy.http", "port"));
    if (!host.empty()) proxy.server = "http=" + host + ":" + port;
  }
  return proxy;
}

BrowserProxyFields FieldsOfDesktopProxy(const DesktopProxy& proxy) {
  BrowserProxyFields fields;
  if (proxy.state == DesktopProxy::State::kOff) {
    fields.change = true;
    return fields;
  }
  if (proxy.state != DesktopProxy::State::kOn) return fields;
  fields.change = true;
  fields.type = 4;
  const std::string& server = proxy.server;
  if (server.size() < 2 || server.find(':') == std::string::npos) return fields;
  std::string hostAndPort;
  if (server.find("http=") != std::string::npos) {
    for (const std::string& entry : kxw::SplitText(server, ";")) {
      if (entry.find("http=") != std::string::npos) {
        hostAndPort = entry.substr(5);
        break;
      }
    }
  } else {
    hostAndPort = server;
  }
  const std::vector<std::string> parts = kxw::SplitText(hostAndPort, ":");
  if (parts.size() == 2) {
    fields.host = parts[0];
    fields.port = parts[1];
  }
  return fields;
}

}  // namespace harrowen
