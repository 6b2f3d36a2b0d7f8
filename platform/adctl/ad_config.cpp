/*
 * Loads the ad control's settings from the MAIN section of an ini file, resolving file entries
 * against the ini file's folder and defaulting the options that have no entry, and reads a page
 * file's text, converting it from GBK.
 */
#include "platform/adctl/ad_config.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "common/ascii_case.h"
#include "common/codepage.h"
#include "common/profile.h"
#include "platform/win/user_paths.h"

namespace adctl {
namespace {

constexpr std::size_t kMaxPageBytes = 1024 * 1024;

// Backslashes become slashes; an empty or absolute path stays as it is, anything else joins the
// folder, so "ads\p.htm" with folder "/cfg" becomes "/cfg/ads/p.htm".
std::string Resolve(std::string file, const std::string& folder) {
  std::replace(file.begin(), file.end(), '\\', '/');
  if (file.empty() || file.front() == '/') return file;
  return folder + "/" + file;
}

}  // namespace

AdConfig LoadAdConfig(const std::string& iniPath) {
  const std::size_t slash = iniPath.rfind('/');
  // An ini path without a slash resolves relative entries against ".".
  const std::string folder = slash == std::string::npos ? "." : iniPath.substr(0, slash);
  AdConfig c;
  c.pageFile = Resolve(kxw::ReadProfileString(iniPath, "MAIN", "Page", ""), folder);
  c.pageUrl = kxw::ReadProfileString(iniPath, "MAIN", "TimeUrl", "");
  const std::string scheme = kxw::ToAsciiLower(std::string_view(c.pageUrl).substr(0, 8));
  if (scheme.rfind("http://", 0) != 0 && scheme.rfind("https://", 0) != 0) c.pageUrl.clear();
  c.display = kxw::ReadProfileInt(iniPath, "MAIN", "Disp", 1);
  c.lineReply = kxw::ReadProfileString(iniPath, "MAIN", "LineReply", "");
  c.caption = kxw::ReadProfileString(iniPath, "MAIN", "Caption", "");
  c.cutFile = Resolve(kxw::ReadProfileString(iniPath, "MAIN", "CutFile", ""), folder);
  if (c.cutFile.empty()) c.cutFile = win::TempDir() + "/Cut.bmp";
  c.cutOptions = kxw::ReadProfileString(iniPath, "MAIN", "CutOptions", "AUTOOUT");
  return c;
}

std::string LoadPageText(const std::string& pageFile) {
  if (pageFile.empty()) return {};
  std::ifstream in(pageFile, std::ios::binary);
  if (!in) return {};
  // At most 1 MiB is read; the rest of a longer file is ignored before the conversion.
  std::string bytes(kMaxPageBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return kxw::FromGbk(bytes);
}

}  // namespace adctl
