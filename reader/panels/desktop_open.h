// Opening the service's pages, notice links and clipped pictures on the desktop. Every such
// open of the reader goes through here: web addresses only when they are http or https,
// local files only by path, both with the desktop's openers, the next when one fails
// (platform/win/desktop_open.h); when none opens it, the user is told. Nothing is ever run as
// a program. Tests replace the desktop with a recording opener.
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

// Told when nothing opens a web address (+ the address) or a file (+ its name).
inline constexpr char kNoBrowserForAddress[] = "没有可以打开该网址的网页浏览器：";
inline constexpr char kNoProgramForFile[] = "没有可以打开该文件的程序：";

// True for an "http://" or "https://" address (any letter case, blanks around ignored) that
// names a host.
bool IsWebAddress(const std::string& address);

// Opens a web address; refuses (false) anything IsWebAddress does not accept, and answers false
// when the desktop has no opener. Never waits.
bool OpenWebAddress(const std::string& address);

// Opens an existing local file with the desktop's handler for its type. False when the file
// is missing or the desktop refuses.
bool OpenLocalFile(const std::string& path);

// Replaces the desktop for this process (an empty function brings it back). The opener gets
// the URL that would be opened and answers whether it was.
using DesktopOpener = std::function<bool(const QUrl&)>;
void SetDesktopOpenerForTests(DesktopOpener opener);

}  // namespace pagrin
