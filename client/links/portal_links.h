// The links panel in the portal: channel 2 hands its fetch address to the panel, and the
// panel's links open in the channel browser.
#pragma once

#include <string>

namespace harrowen {

class ChannelPages;
class LinksPanel;
class Portal;

// Connects the panel and the page area both ways.
void ConnectLinksPanel(ChannelPages& pages, LinksPanel& panel);

// Makes the links panel in the portal's Panel24 (its child) over `linksFile`, saving to the
// portal's LinksSaveUrl followed by its query block, and connects it; the panel made by an
// earlier call is kept. Call after the portal's panels exist (Portal::Enter).
LinksPanel& AttachLinksPanel(Portal& portal, const std::string& linksFile);

}  // namespace harrowen
