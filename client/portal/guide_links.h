// Guide links clicked in the program's web pages. A portal page links an issue's guide file
// (".KXG"); the browser engine turns the click into a download request. The guide is saved
// into a private folder and handed to the guide queue, as a second start hands over a guide
// opened from the desktop. Every other download is refused: the pages offer nothing else that
// the program would keep. A guide is taken only when the user clicked its link in one of the
// program's views; one that a page fetches by itself (script, refresh, hidden frame, a script
// run while the user presses a key or a button) is refused and traced. A guide clicked in a
// page of the service's own hosts is taken as it is; one clicked in any other site's page only
// once the user has said yes to a question that names the guide's title and the site.
//
// Listens to one web profile (all the views made on it). Main thread; the requests are the
// profile's, the saved guides stay in the folder until the next guide of the same name.
#pragma once

#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QUrl;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace win {
class MessageView;
}

namespace harrowen {

// The folder of guides saved from links: "KXGLinkTemp" in the user's private temporary
// folder (empty when there is none).
std::string GuideLinkFolder();

// The wait before the guide queue opens a guide saved from a link, as for a second start.
inline constexpr int kGuideLinkDelayMs = 10;

// True for a guide file's name: one name without a folder, ending in ".KXG" in any letter
// case after at least one other character.
bool IsGuideFileName(const std::string& name);

// The question before a guide from another site than the service's is opened, with 否 as its
// default. The title and the site are the outside's texts: each is cut (at most
// kQuestionTitleCharacters and kQuestionSiteCharacters, "…" after a cut) and kept on one line,
// so that they cannot push the question out of view.
inline constexpr std::size_t kQuestionTitleCharacters = 80;
inline constexpr std::size_t kQuestionSiteCharacters = 100;
std::string ForeignGuideQuestion(const std::string& title, const std::string& site);

class GuideLinks : public QObject {
 public:
  // The three functions are required: the links check them where they are built.
  struct Hooks {
    // Gets the path of each guide saved whole and taken.
    std::function<void(const std::string& path)> handOver;
    // The hosts of the service's own pages ("http://" and the host, with its port).
    std::function<std::vector<std::string>()> serviceHosts;
    // The title in a saved guide; empty when the guide cannot be read.
    std::function<std::string(const std::string& path)> guideTitle;
    // Asks the user about a guide of another site; without it such a guide is not taken.
    win::MessageView* messages = nullptr;
  };
  GuideLinks(QWebEngineProfile& profile, std::string folder, Hooks hooks,
             QObject* parent = nullptr);

 private:
  struct Pending;
  void Requested(QWebEngineDownloadRequest* download);
  // Once the guide is saved and the page has answered for the click: takes, asks or refuses.
  void Settle(const std::shared_ptr<Pending>& pending);
  bool IsServiceHost(const QUrl& page) const;
  // Hands the guide over once the user has said yes to the question.
  void Ask(const std::string& path, const std::string& site);

  std::string folder_;
  Hooks hooks_;
};

}  // namespace harrowen
