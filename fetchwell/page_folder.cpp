/*
 * Derives where a page's downloads go and what they are named, keeping names within the file-name
 * limit and the pack's GBK page-path field. MakePageFolder builds root, cleaned title and date
 * from CleanFolderName and DateFolderName, numbering the date folder when it already exists.
 * QueueFileName cuts a link's file name to both limits. QueueNameRoom gives the GBK room a folder
 * leaves, and PagePathInPack chooses the full path or the bare name. LookupPdfMode matches a page
 * address against mupdfurl.INI's URLn sections.
 */
#include "fetchwell/page_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "common/codepage.h"
#include "common/download_names.h"
#include "common/profile.h"
#include "common/text_ops.h"
#include "fetchwell/link_list.h"

namespace fetchwell {

std::string CleanFolderName(const std::string& title) {
  // The 40-byte cut is counted in GBK, two bytes for each non-ASCII character, before the result
  // is turned back into UTF-8. Characters dropped afterwards can leave it shorter still.
  const std::string cut = kxw::FromGbk(kxw::CutGbk(kxw::ToGbk(title), 40));
  constexpr std::string_view kDropped = "\\/:*?<>|-~!@#$%^&()=+;',.[]{} \"";
  std::string clean;
  for (char c : TrimControl(cut)) {
    if (kDropped.find(c) == std::string_view::npos) clean += c;
  }
  return clean;
}

std::string DateFolderName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%04d_%02d_%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return text;
}

std::string MakePageFolder(const std::string& downloadRoot, const std::string& title) {
  std::string parent = downloadRoot;
  std::error_code ignored;
  std::filesystem::create_directories(parent, ignored);
  const std::string clean = CleanFolderName(title);
  if (!clean.empty()) {
    parent += "/" + clean;
    // An existing title folder is simply reused.
    mkdir(parent.c_str(), 0755);
  }
  const std::string date = parent + "/" + DateFolderName();
  std::string folder = date;
  // The loop ends when mkdir succeeds, fails for any reason but an existing folder, or passes
  // "_10000". When "date" and "date_2" exist, "date_3" is created.
  for (int n = 2; mkdir(folder.c_str(), 0755) != 0 && errno == EEXIST && n <= 10000; ++n)
    folder = date + "_" + std::to_string(n);
  return folder;
}

std::string QueueFileName(int row, const std::string& linkFileName, std::size_t maxGbkBytes) {
  char prefix[16];
  // Row 7 gives "007_", and row 1234 gives "1234_".
  std::snprintf(prefix, sizeof prefix, "%03d_", row);
  // The pack names its pages in GBK: a character that GBK cannot hold (it reads back as "?")
  // becomes "_" here, so that the name the reader reads from the pack is the file's. Every
  // character left takes one GBK byte when it is ASCII, else two.
  std::string name = prefix + kxw::FromGbk(kxw::ToGbk(linkFileName));
  std::replace(name.begin(), name.end(), '?', '_');
  std::string extension = FileExtension(name);
  // An extension over 16 bytes is treated as part of the stem and may be cut.
  if (extension.size() > 16) extension.clear();
  const std::string_view stem(name.data(), name.size() - extension.size());
  // The stem keeps as many whole characters as both limits leave beside the extension (its
  // UTF-8 length is never below its GBK length).
  std::size_t utf8Room = kMaxQueueFileName - std::min(kMaxQueueFileName, extension.size());
  std::size_t gbkRoom = maxGbkBytes - std::min(maxGbkBytes, extension.size());
  std::size_t kept = 0;
  while (kept < stem.size()) {
    std::size_t next = kept + 1;
    while (next < stem.size() && (static_cast<unsigned char>(stem[next]) & 0xC0) == 0x80) ++next;
    const std::size_t gbk = static_cast<unsigned char>(stem[kept]) < 0x80 ? 1 : 2;
    // With maxGbkBytes 20 and ".pdf", gbkRoom starts at 16. "001_" takes 4 of it, so six two-byte
    // characters fit and the seventh stops the loop.
    if (next - kept > utf8Room || gbk > gbkRoom) break;
    utf8Room -= next - kept;
    gbkRoom -= gbk;
    kept = next;
  }
  return kxw::SanitiseFileName(std::string(stem.substr(0, kept)) + extension);
}

std::size_t QueueNameRoom(const std::string& folder) {
  const std::size_t used = kxw::ToGbk(folder + "/").size();
  // A folder taking 200 GBK bytes with its "/" leaves kMaxPagePath − 200 when that is at least
  // kMinNameRoom. A longer folder gives kMaxPagePath, since its pages are then stored by name
  // alone.
  return used + kMinNameRoom <= kMaxPagePath ? kMaxPagePath - used : kMaxPagePath;
}

std::string PagePathInPack(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  return kxw::ToGbk(path).size() <= kMaxPagePath ? path : name;
}

std::string LookupPdfMode(const std::string& modeFile, const std::string& pageUrl) {
  const int count = kxw::ReadProfileInt(modeFile, "MAIN", "Count", 0);
  // Sections are read from URL1 up to Count, at most 10000. The first section with a fragment
  // found anywhere in the address wins, so section order decides between overlapping fragments.
  // The match is case-sensitive.
  for (int n = 1; n <= count && n <= 10000; ++n) {
    const std::string section = "URL" + std::to_string(n);
    const std::string urls = TrimControl(kxw::ReadProfileString(modeFile, section, "Url", ""));
    if (urls.empty()) continue;
    for (const std::string& part : kxw::SplitText(urls, "|")) {
      const std::string fragment = TrimControl(part);
      if (!fragment.empty() && pageUrl.find(fragment) != std::string::npos)
        return kxw::ReadProfileString(modeFile, section, "Mode", "");
    }
  }
  return {};
}

}  // namespace fetchwell
