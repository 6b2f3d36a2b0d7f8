// What a panel's ini file (section "MAIN") tells the stand-in control:
//   Page=<file>        the page to show (HTML for .htm/.html, else plain text), relative to the
//                      ini file's folder unless absolute; none: an empty page
//   TimeUrl=<address>  the service's page to show instead, once it has come (http or https);
//                      the local page stands until then and whenever the service fails
//   Disp=<n>           the value of bDispYesNO (default 1)
//   LineReply=<text>   the answer of ReadLineGGFile (default empty)
//   Caption=<text>     the caption of a clip (default empty)
//   CutFile=<file>     where a clip's picture goes (default "Cut.bmp" in the user's temporary
//                      folder), relative like Page
//   CutOptions=<text>  the clip's options (default "AUTOOUT")
#pragma once

#include <string>

namespace adctl {

struct AdConfig {
  std::string pageFile;
  std::string pageUrl;  // empty, or an http or https address
  int display = 1;
  std::string lineReply;
  std::string caption;
  std::string cutFile;
  std::string cutOptions = "AUTOOUT";
};

AdConfig LoadAdConfig(const std::string& iniPath);

// The page to show: the file's text (GBK on disk), at most 1 MiB; empty when unreadable.
std::string LoadPageText(const std::string& pageFile);

}  // namespace adctl
