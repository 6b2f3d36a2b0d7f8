// The client's paths and settings, in one place: the install folder and the files under it,
// the user's settings (SysData.dat), and what the login learns of the service. The main window
// owns the one instance; the parts of the program receive it by reference, const where they
// only read it. Its writers are named: the main window's start-up (InstallPaths) and settings
// load (LoadSettings, at every login set-up and after the settings dialog's 确定), and the
// login (its hosts, addresses and the first-run mark).
#pragma once

#include <string>
#include <vector>

#include "platform/http/http_client.h"

namespace harrowen {

// Names as the windows have always used them.
struct ClientSetup {
  // The install folder and the files under it, set once at start-up.
  std::string InstallDir;
  std::string ReaderCommand, DownCommand, SettingsFile, LinksFile;
  // The settings.
  std::string DownloadDir;
  std::string SoundFile;  // the new-issue sound (the install's own until the settings name one)
  int AfterReadAction = 2;
  bool ShowTrayIcon = true;
  bool PopupReader = true;
  bool OwnBrowser = false;
  bool StartAutoDown = false;  // the tasks resumed at start-up keep running
  http::Proxy HttpProxy;       // of the HTTP clients; the browsers take it too
  // The desktop opens web pages with SogouEx: new windows go to the built-in browser.
  bool HtmIsSogouEx = false;
  // The download bases (the install's own, then the login's) and how many are in use.
  std::vector<std::string> BtBases;
  int BtBaseCount = 0;
  // What the login learns: its hosts, the query and addresses of the service, the client's
  // identifier, the program update's address, and whether this is the first run.
  std::vector<std::string> LoginHosts = std::vector<std::string>(10);
  std::string LoginQuery, MainUrl, ClientId, ProgramUpdateUrl;
  bool FirstRun = false;
  // The command line's arguments after the program (a guide path for the portal start-up).
  std::vector<std::string> CommandArguments;
};

}  // namespace harrowen
