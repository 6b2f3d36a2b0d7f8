/*
 * Routes the portal's commands, by the name of the control that raised them, to the hooks given in
 * SetHooks. It opens the search, help and home pages in the browser.
 */
#include "client/notices/portal_commands.h"

#include "client/base/required_hooks.h"
#include "client/base/web_address.h"

namespace harrowen {

void PortalCommands::SetHooks(PortalHooks hooks) {
  RequireHooks("PortalCommands", {{"showSettings", bool(hooks.showSettings)},
                                  {"showAccountLogin", bool(hooks.showAccountLogin)},
                                  {"showDownloadCentre", bool(hooks.showDownloadCentre)},
                                  {"loadLibraryTree", bool(hooks.loadLibraryTree)},
                                  {"searchUrl", bool(hooks.searchUrl)},
                                  {"helpUrl", bool(hooks.helpUrl)},
                                  {"homeUrl", bool(hooks.homeUrl)}});
  // The hooks are stored only after the check passes, so a SetHooks that throws leaves the earlier
  // hooks in place.
  hooks_ = std::move(hooks);
}

bool PortalCommands::Run(const std::string& sender) {
  if (sender == "suiImageButton2" || sender == "suiButton5" || sender == "N12")
    suiImageButton2Click();
  else if (sender == "suiImageButton3")
    suiImageButton3Click();
  else if (sender == "suiImageButton5" || sender == "N14")
    suiImageButton5Click();
  else if (sender == "suiImageButton1" || sender == "suiImageButton4")
    suiImageButton1Click(sender);
  else if (sender == "suiImageButton8")
    suiImageButton8Click();
  else if (sender == "N13")
    N13Click();
  else if (sender == "N81")
    N81Click();
  else
    return false;
  return true;
}

void PortalCommands::suiImageButton2Click() { hooks_.showSettings(); }

void PortalCommands::suiImageButton3Click() { hooks_.showAccountLogin(false); }

void PortalCommands::suiImageButton5Click() { hooks_.showAccountLogin(true); }

void PortalCommands::suiImageButton1Click(const std::string& sender) {
  // The tree is loaded by the first download-centre command, before the centre is shown. The flag
  // is set after the load returns.
  if (!libraryTreeLoaded_) {
    hooks_.loadLibraryTree();
    libraryTreeLoaded_ = true;
  }
  // suiImageButton1 opens the task page; the other sender, suiImageButton4, opens the library
  // page.
  hooks_.showDownloadCentre(sender == "suiImageButton1");
}

// The result is dropped. OpenWebAddress opens only web addresses, so a help page given as a file
// address opens nothing.
void PortalCommands::Open(const std::string& address) { OpenWebAddress(address); }

void PortalCommands::suiImageButton8Click() { Open(hooks_.searchUrl()); }
void PortalCommands::N13Click() { Open(hooks_.helpUrl()); }
void PortalCommands::N81Click() { Open(hooks_.homeUrl()); }

}  // namespace harrowen
