// What the stand-in answers for the client's new-issue watcher: channel 0's page with the
// machine-readable list of the issues offered to the user, and a guide file for each issue.
// The list changes through control requests, so that a page can announce new issues.
//
//   GET /portal/channel0.htm                 channel 0's page: the issue titles, and hidden
//                                            "#____#" + entries "key#_#title#_#click#_#guide;"
//                                            + "#____#" + the r1 value + "#____#"
//   GET /portal/guides/<key>.KXG             the issue's guide (GBK): a file download of
//                                            /issues/<key>.KXW of this stand-in
//   GET /__standin/watcher/add?key=K&title=T[&guide=0]
//                                            adds an issue (percent-encoded UTF-8 values;
//                                            guide=0: an entry without a guide address)
//   GET /__standin/watcher/clear             empties the list
//   GET /__standin/watcher/r1?value=V        the r1 value that the page carries
//
// The list starts with two issues of the day the stand-in started.
#pragma once

#include <string>
#include <vector>

#include "service/http_server.h"

namespace kxw::service {

inline constexpr char kWatchPagePath[] = "/portal/channel0.htm";
inline constexpr char kWatchGuidePrefix[] = "/portal/guides/";

void RegisterWatcherRoutes(HttpServer& server);

struct AnnouncedIssue {
  std::string key, title;
};

// Today's date as the issues carry it, "YYYY-MM-DD" (local time).
std::string TodaysDate();

// The two issues of today that the list starts with.
std::vector<AnnouncedIssue> TodaysIssues();

// The guide (GBK) of an issue: a file download of `base` + "/issues/<key>.KXW".
std::string IssueGuide(const std::string& base, const std::string& key, const std::string& title);

}  // namespace kxw::service
