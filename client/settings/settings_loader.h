// What the main window's settings load (TMainForm::LoadSettings) makes of the settings file:
// the download folder, the flags, the proxy of the HTTP clients and the download control's.
#pragma once

#include <cstdint>
#include <string>

#include "client/settings/settings_file.h"
#include "platform/http/http_client.h"

namespace harrowen {

// SetPtopProxy's arguments, in its order.
struct DownloadControlProxy {
  std::string host;
  std::int32_t port = 0;  // 0 when the port is not a number
  std::string user, password;
  std::int32_t type = 0;
  std::string browserFlag;  // "100" when 是否使用IE is on, else "0"
};

struct MainWindowSettings {
  LoginSettings values;
  std::string downloadDir;  // InstallDir/MyData when empty; without a trailing separator
  http::Proxy httpProxy;
  DownloadControlProxy controlProxy;
  std::string currDownText;  // default/CurrDown.dat: "" with the port-80 option, "down=http2"
};

MainWindowSettings LoadMainWindowSettings(const std::string& settingsFile,
                                          const std::string& installDir,
                                          const std::string& soundFile);

}  // namespace harrowen
