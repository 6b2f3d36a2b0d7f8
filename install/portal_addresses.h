// The paths of the service's portal pages and requests that the install writes into
// PicData.mdb, on the placeholder page host.
#pragma once

namespace install {

inline constexpr char kAdPanelPage[] = "/portal/adpanel.htm";
inline constexpr char kPopupPollPage[] = "/portal/popup.asp";
inline constexpr char kSearchPage[] = "/portal/search.htm";
inline constexpr char kHelpPage[] = "/portal/help.htm";

}  // namespace install
