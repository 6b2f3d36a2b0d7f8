// What the browser stand-in takes from a page the browser engine has loaded: its address,
// title, text and links (absolute and percent-encoded, as the engine resolved them) with
// their texts; and the hand-over file it writes before creating the control.
#pragma once

#include <string>
#include <vector>

namespace fetchwell::host {

struct PageLink {
  std::string url;
  std::string text;
};

struct LoadedPage {
  std::string url;
  std::string title;
  std::string text;
  std::vector<PageLink> links;
};

// The text as a browser shows it on one line: every run of blanks, tabs and line breaks
// becomes one blank, none at either end.
std::string FoldBlanks(const std::string& text);

// Writes the page-text file and the hand-over file (GBK), each in one write. Titles and link
// texts are folded to one line. False on failure.
bool WriteHandOver(const std::string& handOverPath, const std::string& pageTextFile,
                   const LoadedPage& page, bool autoexec);

}  // namespace fetchwell::host
