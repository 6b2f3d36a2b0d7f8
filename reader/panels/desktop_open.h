// Opening the service's pages, notice links and clipped pictures on the desktop. Every such
// open of the reader goes through here: web addresses only when they are http or https,
// local files only by path, both with the desktop's own handler (QDesktopServices); nothing
// is ever run as a program. Tests replace the desktop with a recording opener.
#pragma once

#include <functional>
#include <string>

class QUrl;

namespace pagrin {

// The service's web host, its home page (the tool bar's web-site button) and its help page
// (the help panel's button).
inline constexpr char kServiceWebHost[] = "http://www.tessaly.cn";
inline constexpr char kServiceHomePage[] = "http://www.tessaly.cn/";
inline constexpr char kServiceHelpPage[] = "http://www.tessaly.cn/User/Help.asp";

// True for an "http://" or "https://" address (any letter case, blanks around ignored) that
// names a host.
bool IsWebAddress(const std::string& address);

// Opens a web address; refuses (false) anything IsWebAddress does not accept. Never waits.
bool OpenWebAddress(const std::string& address);

// Opens an existing local file with the desktop's handler for its type. False when the file
// is missing or the desktop refuses.
bool OpenLocalFile(const std::string& path);

// Replaces the desktop for this process (an empty function brings it back). The opener gets
// the URL that would be opened and answers whether it was.
using DesktopOpener = std::function<bool(const QUrl&)>;
void SetDesktopOpenerForTests(DesktopOpener opener);

}  // namespace pagrin
