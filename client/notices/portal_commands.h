// The portal's commands, raised by its picture buttons, the login panel's 代理设置 button and
// the tray menu: the settings dialog, the account login, the download centre on its task or
// library page, and the search, help and home pages in the desktop's browser (web addresses
// only).
//
// Run() takes the name of the control that raised the command, so that the channel strip and
// the menus need no more than that name. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace harrowen {

// Every hook is required (RequireHooks).
struct PortalHooks {
  // The settings dialog with the settings file, the download folder and the sound file.
  std::function<void()> showSettings;
  // The account login window (restored when minimised) and the account page hidden; with
  // pressLogin its login button is pressed.
  std::function<void(bool pressLogin)> showAccountLogin;
  // The download centre (restored when minimised) on its task page, or on its library page
  // with the library refreshed.
  std::function<void(bool taskPage)> showDownloadCentre;
  // The library tree read from the install folder's "ReadTree.TXT" (once).
  std::function<void()> loadLibraryTree;
  std::function<std::string()> searchUrl, helpUrl, homeUrl;
};

class PortalCommands {
 public:
  // Unwired until SetHooks.
  PortalCommands() = default;
  // Both throw UnwiredHook when a hook is missing.
  explicit PortalCommands(PortalHooks hooks) { SetHooks(std::move(hooks)); }
  void SetHooks(PortalHooks hooks);

  // The command of the control named `sender` ("suiImageButton1" to "suiImageButton8",
  // "suiButton5", "N12", "N13", "N14", "N81"); false for a name without a command.
  bool Run(const std::string& sender);

  void suiImageButton2Click();                           // settings
  void suiImageButton3Click();                           // account login
  void suiImageButton5Click();                           // account login, pressed
  void suiImageButton1Click(const std::string& sender);  // download centre
  void suiImageButton8Click();                           // search page
  void N13Click();                                       // help page
  void N81Click();                                       // home page

  // The download centre's library tree was loaded (its Tag 100).
  bool LibraryTreeLoaded() const { return libraryTreeLoaded_; }

 private:
  void Open(const std::string& address);

  PortalHooks hooks_;
  bool libraryTreeLoaded_ = false;
};

}  // namespace harrowen
