/*
 * Wires the links panel into the portal both ways: channel 2 hands its fetch address to the panel,
 * and a chosen link opens in the channel page area. AttachLinksPanel builds the panel once, as a
 * direct child of Panel24, and reuses it on later calls.
 */
#include "client/links/portal_links.h"

#include <QWidget>

#include "client/links/links_panel.h"
#include "client/portal/channel_pages.h"
#include "client/portal/portal_start.h"

namespace harrowen {

void ConnectLinksPanel(ChannelPages& pages, LinksPanel& panel) {
  // Both lambdas hold references, so the pages and the panel must outlive each other's use of
  // them.
  pages.SetOpenLinks([&panel](const std::string& address) { panel.OpenLinksChannel(address); });
  panel.SetOpenPage([&pages](const std::string& address) { pages.OpenLinkPage(address); });
}

LinksPanel& AttachLinksPanel(Portal& portal, const std::string& linksFile) {
  if (auto* made = portal.Panel24->findChild<LinksPanel*>(QString(), Qt::FindDirectChildrenOnly))
    return *made;
  LinksPanel::Hooks hooks;
  hooks.linksFile = linksFile;
  hooks.saveAddress = [&portal] {
    const PortalData& state = portal.State();
    // Read from the portal's state at each call, so a later change of LinksSaveUrl counts; an
    // empty LinksSaveUrl gives no save address.
    return state.LinksSaveUrl.empty() ? std::string() : state.LinksSaveUrl + state.LinePar;
  };
  auto* panel = new LinksPanel(portal.Panel24, std::move(hooks));
  ConnectLinksPanel(*portal.Pages, *panel);
  return *panel;
}

}  // namespace harrowen
