/*
 * Decides whether a page title asks for an outside program and starts that program after a delay.
 * Each title change goes through TitleChange: a marked title from a service page is kept in
 * PendingTitle and the one-shot Timer13 is restarted, while any other title empties PendingTitle.
 * When the timer fires, Timer13Timer takes the pending title, asks the program hook for a name,
 * resolves it inside the install folder and starts it. SameOrigin and PortalAddresses decide which
 * pages count as the service's, and both hooks must be set before Follow.
 */
#include "client/portal/title_protocol.h"

#include <QUrl>
#include <QWebEngineView>
#include <QWidget>

#include <filesystem>

#include "client/base/outside_open.h"
#include "client/base/required_hooks.h"
#include "client/portal/channel_pages.h"
#include "client/portal/channel_strip.h"
#include "client/portal/portal_start.h"
#include "common/ascii_case.h"
#include "platform/web/web_view.h"

namespace harrowen {

bool HasProtocolMark(const std::string& title) {
  const std::string lower = kxw::ToAsciiLower(title);
  return lower.find("kxwhttp://") != std::string::npos ||
         lower.find("kxwopenid") != std::string::npos;
}

std::string ProgramInFolder(const std::string& installDir, const std::string& chosen) {
  namespace fs = std::filesystem;
  // Only the part after the last "/" or "\" counts, so "C:\Program Files\Tessaly\Reg.exe" and
  // "..\..\bin\Reg.exe" both give "Reg.exe". Trailing spaces are then dropped.
  const std::size_t slash = chosen.find_last_of("/\\");
  std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // "." and ".." are refused because folder / ".." would resolve to the folder's parent.
  if (name.empty() || name == "." || name == ".." || installDir.empty()) return {};
  std::error_code error;
  const fs::path folder = fs::canonical(installDir, error);
  if (error) return {};
  const fs::path program = fs::canonical(folder / name, error);
  // Comparing the canonical parent refuses a symlink in the folder that points outside it, and
  // is_regular_file refuses a subfolder. The path returned lies under the folder, not at the
  // link's target.
  if (error || program.parent_path() != folder || !fs::is_regular_file(program, error)) return {};
  return (folder / name).string();
}

bool SameOrigin(const std::string& url, const std::vector<std::string>& addresses) {
  const QUrl page(QString::fromStdString(url));
  if (!page.isValid() || page.host().isEmpty()) return false;
  for (const std::string& address : addresses) {
    const QUrl known(QString::fromStdString(address));
    if (known.isValid() && !known.host().isEmpty() &&
        known.scheme().compare(page.scheme(), Qt::CaseInsensitive) == 0 &&
        known.host().compare(page.host(), Qt::CaseInsensitive) == 0 &&
        known.port(known.scheme() == "https" ? 443 : 80) ==
            page.port(page.scheme() == "https" ? 443 : 80))
      return true;
  }
  return false;
}

TitleProtocol::TitleProtocol(QObject* parent) : QObject(parent) {
  Timer13.setSingleShot(true);
  Timer13.setInterval(kTitleProtocolDelayMs);
  connect(&Timer13, &QTimer::timeout, this, &TitleProtocol::Timer13Timer);
}

void TitleProtocol::Follow(QWebEngineView* view, QWidget* pagePanel) {
  RequireHooks("TitleProtocol",
               {{"program", bool(program)}, {"isServicePage", bool(isServicePage)}});
  connect(view, &QWebEngineView::titleChanged, this, [this, view, pagePanel](const QString& title) {
    // A title that arrives while the panel is hidden also withdraws a request made earlier.
    if (pagePanel && !pagePanel->isVisible()) return Discard();
    TitleChange(title.toStdString(), view->url().toString().toStdString());
  });
}

void TitleProtocol::TitleChange(const std::string& title, const std::string& pageUrl) {
  // A later title without a mark, or from a page that is not the service's, withdraws the
  // request.
  if (!HasProtocolMark(title) || !isServicePage(pageUrl)) return Discard();
  // Each marked title replaces the pending one and restarts the second. A burst of titles
  // therefore starts the program once, with the last title.
  PendingTitle = title;
  Timer13.start();
}

void TitleProtocol::Timer13Timer() {
  // Stopping the timer first keeps a direct call from being followed by a timeout that is still
  // armed.
  Timer13.stop();
  if (!HasProtocolMark(PendingTitle)) return;
  const std::string title = std::move(PendingTitle);
  // Clearing the moved-from string means a repeated call finds no mark and starts nothing.
  PendingTitle.clear();
  const std::string name = program();
  if (!name.empty()) StartOutsideProgram(ProgramInFolder(installDir, name), name, {title});
}

std::vector<std::string> PortalAddresses(const Portal& portal) {
  const PortalData& state = portal.State();
  std::vector<std::string> addresses = state.TabUrls;
  for (const std::string* address :
       {&state.AdPanelUrl, &state.PollUrl, &state.SearchUrl, &state.HelpUrl, &state.LinksSaveUrl})
    addresses.push_back(*address);
  if (portal.Panel3)
    for (int tag = 0; tag < state.ChannelCount; ++tag)
      addresses.push_back(portal.Panel3->ButtonUrl(tag));
  // The hosts the channel pages fail over to serve the same pages.
  if (portal.Pages)
    for (const std::string& host : portal.Pages->PageHosts()) addresses.push_back(host);
  return addresses;
}

TitleProtocol* FollowChannelTitles(Portal& portal, const std::string& installDir) {
  auto* protocol = new TitleProtocol(&portal);
  protocol->program = [] { return std::string(kDownProgramName); };
  protocol->installDir = installDir;
  // The address list is rebuilt on every check, so channels and hosts that change later are
  // counted too.
  protocol->isServicePage = [&portal](const std::string& url) {
    return SameOrigin(url, PortalAddresses(portal));
  };
  protocol->Follow(portal.CppWebBrowser1, portal.Panel13);
  return protocol;
}

}  // namespace harrowen
