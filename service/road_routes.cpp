/*
 * Serves the newspaper channel, rebuilt on each request from the data folder's guides folder.
 * Regular files whose names need no URL encoding are sorted by name and each linked under
 * "/guides/". Each link is labelled with the title in the guide's first line, or with the file
 * name.
 */
#include "service/road_routes.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "common/markup_escape.h"
#include "common/text_ops.h"
#include "service/channel_routes.h"
#include "service/portal_routes.h"

namespace kxw::service {
namespace {

namespace fs = std::filesystem;

// Names that go into a link as they are (no percent-encoding needed).
bool PlainName(const std::string& name) {
  // A leading '.' is refused, which keeps out hidden files and names such as "..".
  return !name.empty() && name.front() != '.' &&
         std::all_of(name.begin(), name.end(), [](unsigned char c) {
           return std::isalnum(c) || c == '.' || c == '_' || c == '-';
         });
}

// The issue title of a guide (its first line's field 3, GBK), else its file name.
std::string GuideTitle(const fs::path& guide) {
  std::ifstream in(guide, std::ios::binary);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> fields = kxw::SplitText(kxw::FromGbk(line), "##**", 13);
  // A guide with no fourth field, or an empty one, is shown by its file name.
  return fields.size() > 3 && !fields[3].empty() ? fields[3] : guide.filename().string();
}

std::string GuideLinks(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code form means a missing or unreadable folder gives an empty list, and so the "no
  // newspapers" page, instead of an exception.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error) && PlainName(it->path().filename().string()))
      names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  if (names.empty()) return "<p>今天还没有出版的报纸。</p>";
  std::string list = "<p>点击刊名下载，下载中就可以在阅读器里翻阅。</p><ul id=\"guides\">";
  for (const std::string& name : names)
    list += "<li><a href=\"/" + std::string(kGuideFolder) + "/" + name + "\">" +
            kxw::EscapeMarkup(GuideTitle(folder / name)) + "</a></li>";
  return list + "</ul>";
}

}  // namespace

void RegisterRoadRoutes(HttpServer& server, const fs::path& dataFolder) {
  // The folder is read on each request, so new guides show up without registering again.
  const fs::path folder = dataFolder / kGuideFolder;
  server.AddHandler(kNewspaperChannelPath, [folder](const HttpRequest&) {
    return PortalPage("报纸", GuideLinks(folder));
  });
}

}  // namespace kxw::service
