// What a click on a notice opens. A web address (http or https with a host) opens in the
// desktop's browser. The download centre's completion notice names the finished file: it
// opens with the program of its file type, but only when it is a regular file, not
// executable, that lies inside the download folder (links resolved). Anything else is
// ignored.
#pragma once

#include <functional>
#include <string>

namespace harrowen {

// True when `path` is a regular, non-executable file inside `folder` (both resolved).
bool IsFinishedDownload(const std::string& path, const std::string& folder);

struct NoticeOpeners {
  std::function<bool(const std::string&)> openAddress;  // default: OpenWebAddress
  std::function<bool(const std::string&)> openFile;     // default: the file type's program
};

// Opens the notice's target by the rules above; false when nothing was opened.
bool OpenNoticeTarget(const std::string& target, const std::string& downloadFolder,
                      const NoticeOpeners& openers = {});

}  // namespace harrowen
