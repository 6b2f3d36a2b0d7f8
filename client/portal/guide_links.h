// Guide links clicked in the program's web pages. A portal page links an issue's guide file
// (".KXG"); the browser engine turns the click into a download request. The guide is saved
// into a private folder and handed to the guide queue, as a second start hands over a guide
// opened from the desktop. Every other download is refused: the pages offer nothing else that
// the program would keep. A guide is taken only when the user clicked its link in one of the
// program's views: one that a page fetches by itself (script, refresh, hidden frame) is
// refused and traced.
//
// Listens to one web profile (all the views made on it). Main thread; the requests are the
// profile's, the saved guides stay in the folder until the next guide of the same name.
#pragma once

#include <QObject>

#include <functional>
#include <string>

class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace harrowen {

// The folder of guides saved from links: "KXGLinkTemp" in the user's private temporary
// folder (empty when there is none).
std::string GuideLinkFolder();

// The wait before the guide queue opens a guide saved from a link, as for a second start.
inline constexpr int kGuideLinkDelayMs = 10;

// True for a guide file's name: one name without a folder, ending in ".KXG" in any letter
// case after at least one other character.
bool IsGuideFileName(const std::string& name);

class GuideLinks : public QObject {
 public:
  // `handOver` gets the path of each guide saved whole.
  GuideLinks(QWebEngineProfile& profile, std::string folder,
             std::function<void(const std::string& path)> handOver, QObject* parent = nullptr);

 private:
  void Requested(QWebEngineDownloadRequest* download);

  std::string folder_;
  std::function<void(const std::string&)> handOver_;
};

}  // namespace harrowen
