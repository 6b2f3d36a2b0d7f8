/*
 * Turns the settings file into what the main window applies: the read values, a normalised
 * download folder, the HTTP clients' proxy, the download control's proxy and the CurrDown.dat
 * text.
 */
#include "client/settings/settings_loader.h"

#include <algorithm>

#include "client/settings/proxy_settings.h"

namespace harrowen {

MainWindowSettings LoadMainWindowSettings(const std::string& settingsFile,
                                          const std::string& installDir,
                                          const std::string& soundFile) {
  MainWindowSettings out;
  out.values = ReadMainWindowSettings(settingsFile, soundFile);
  const LoginSettings& s = out.values;
  std::string folder = s.downloadFolder;
  std::replace(folder.begin(), folder.end(), '\\', '/');
  // Backslashes become slashes first, so "/home/u/报纸\" ends as "/home/u/报纸"; a lone "/" keeps its
  // slash.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  out.downloadDir = folder.empty() ? installDir + "/MyData" : folder;
  out.httpProxy =
      HttpClientProxy(s.proxyType, s.proxyHost, s.proxyPort, s.proxyUser, s.proxyPassword);
  out.controlProxy = {s.proxyHost, ProxyPortNumber(s.proxyPort),   s.proxyUser, s.proxyPassword,
                      s.proxyType, s.useBrowserProxy ? "100" : "0"};
  out.currDownText = s.port80 ? "" : "down=http2";
  return out;
}

}  // namespace harrowen
