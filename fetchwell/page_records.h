// The hand-over file that the browser writes before it creates the control, and the texts the
// control builds from the page: the link record of OnAllLinks, the shared-links record, the
// analysis record, and the reading of the analysis reply. Texts are UTF-8.
#pragma once

#include <string>
#include <vector>

namespace fetchwell {

inline constexpr const char* kHandOverFileName = "QZRYbhx.INI";
inline constexpr const char* kRecordFrame = "*Q#Z#R*";

// The page as the hand-over file describes it.
struct PageInfo {
  std::string url;         // LocalUrl
  std::string title;       // LocalTitle
  std::string sourceFile;  // SoureFile: the page-text file, also the host markers' base
  bool autoexec = false;   // Autoexec
};

// Links and their texts, index-aligned.
struct LinkList {
  std::vector<std::string> links;
  std::vector<std::string> names;
};

// The hand-over file's path: the user's private temporary folder + "/QZRYbhx.INI".
std::string HandOverPath();

// Reads the hand-over file into `page` and `list` (both emptied first); a missing file
// leaves them empty. Paths inside it may use "\".
void ReadHandOverFile(const std::string& path, PageInfo& page, LinkList& list);

// prefix + frame + url "#*#" site root "#*#" title + frame + body + frame.
std::string FrameRecord(const std::string& prefix, const PageInfo& page, const std::string& body);

// The body of a link list: link "##" name ";" for each entry.
std::string LinkBody(const std::vector<std::string>& links, const std::vector<std::string>& names);

// "AllLinks" record of OnAllLinks.
std::string AllLinksRecord(const PageInfo& page, const LinkList& list);
// The analysis record: no prefix, the page text (line breaks made CR LF) as its body.
std::string AnalysisRecord(const PageInfo& page, const std::string& pageText);
// The shared-links record.
std::string SharedLinksRecord(const PageInfo& page, const std::vector<std::string>& links,
                              const std::vector<std::string>& names);

// The entries of an analysis reply's body text: everything up to the first "#**#" ignored,
// entries ("link##text;") up to the second "#**#" or the end, at most 1,000 parts.
// `hasMarker` tells whether the text holds "#**#" at all.
LinkList ParseAnalysisReply(const std::string& bodyText, bool* hasMarker);

}  // namespace fetchwell
