// The title protocol: a service page asks the client to start an outside program by setting
// its document title. When the title of the top frame of a page from one of the service's
// hosts holds "kxwhttp://" or "kxwopenid" (any letter case), the program is started one
// second later with the whole title, unchanged, as its one argument; several such titles
// within the second start it once, with the last, and a later title without a mark withdraws
// the request. The program is always a file directly in
// the install folder, started by argument vector.
//
// Main thread. The followed view and panel must outlive the object or go with it.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class QWebEngineView;
class QWidget;

namespace harrowen {

class Portal;

inline constexpr char kDownProgramName[] = "BKXWDown.exe";
inline constexpr int kTitleProtocolDelayMs = 1000;

// True when the lower-cased title holds one of the two marks.
bool HasProtocolMark(const std::string& title);

// The program `chosen` names (a path of "/" or "\" parts, of which only the file name counts)
// when it is a file directly in `installDir`; empty otherwise.
std::string ProgramInFolder(const std::string& installDir, const std::string& chosen);

// True when `url` has the scheme, host and port of one of `addresses`.
bool SameOrigin(const std::string& url, const std::vector<std::string>& addresses);

class TitleProtocol : public QObject {
  Q_OBJECT

 public:
  explicit TitleProtocol(QObject* parent = nullptr);

  // The program to start, by its name in `installDir` (asked when the timer fires; empty:
  // nothing), and which pages are the service's (asked with the page's address when its
  // title changes). A program that is missing is told to the user. Both hooks are required:
  // Follow checks them.
  std::function<std::string()> program;
  std::string installDir;
  std::function<bool(const std::string& url)> isServicePage;

  // Follows the title of `view`'s top frame. With `pagePanel`, a title that changes while
  // the panel is hidden (a page still loading) empties the pending title instead.
  void Follow(QWebEngineView* view, QWidget* pagePanel = nullptr);

  void TitleChange(const std::string& title, const std::string& pageUrl);
  void Discard() { PendingTitle.clear(); }
  void Timer13Timer();

  std::string PendingTitle;
  QTimer Timer13;  // one-shot, 1,000 ms
};

// The addresses of the portal's pages (channels, tab pages, ad panel, poll, search, help,
// links save): their hosts are the service's.
std::vector<std::string> PortalAddresses(const Portal& portal);

// The title protocol of the portal's channel browser (owned by the portal): BKXWDown.exe of
// `installDir`, for pages of the portal's hosts while the page panel shows.
TitleProtocol* FollowChannelTitles(Portal& portal, const std::string& installDir);

}  // namespace harrowen
