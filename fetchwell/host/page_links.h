// What the browser stand-in takes from a page: its title, its links (made absolute) with
// their texts, and its text; and the hand-over file it writes before creating the control.
#pragma once

#include <QString>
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

// Reads an HTML page that came from `url`.
LoadedPage ReadPage(const std::string& url, const QString& html);

// Writes the page-text file and the hand-over file (GBK). False on failure.
bool WriteHandOver(const std::string& handOverPath, const std::string& pageTextFile,
                   const LoadedPage& page, bool autoexec);

}  // namespace fetchwell::host
