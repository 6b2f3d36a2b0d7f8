#include "client/portal/guide_links.h"

#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <filesystem>

#include "client/portal/portal_log.h"
#include "common/ascii_case.h"
#include "platform/web/web_view.h"
#include "platform/win/user_paths.h"

namespace harrowen {

namespace fs = std::filesystem;

std::string GuideLinkFolder() {
  const std::string temp = win::TempDir();
  return temp.empty() ? std::string() : temp + "/KXGLinkTemp";
}

bool IsGuideFileName(const std::string& name) {
  constexpr std::string_view kExtension = ".kxg";
  if (name.size() <= kExtension.size() || name.find_first_of("/\\") != std::string::npos)
    return false;
  return kxw::ToAsciiLower(name.substr(name.size() - kExtension.size())) == kExtension;
}

GuideLinks::GuideLinks(QWebEngineProfile& profile, std::string folder,
                       std::function<void(const std::string&)> handOver, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), handOver_(std::move(handOver)) {
  connect(&profile, &QWebEngineProfile::downloadRequested, this, &GuideLinks::Requested);
}

void GuideLinks::Requested(QWebEngineDownloadRequest* download) {
  const std::string name = download->suggestedFileName().toStdString();
  std::error_code error;
  if (!folder_.empty()) fs::create_directories(folder_, error);
  if (folder_.empty() || error || !IsGuideFileName(name)) {
    download->cancel();
    return;
  }
  // Only the user's own click takes a guide: a page may not push one by itself.
  web::WebView* view = web::WebView::OfPage(download->page());
  if (!view || !view->TakeUserClickedLink(download->url())) {
    qCDebug(lcPortal) << "a guide that no click of the user asked for was refused:"
                      << download->url().toString();
    download->cancel();
    return;
  }
  // A guide of the same name saved earlier has been handed over already: the new one
  // replaces it rather than getting a name of its own.
  const std::string path = folder_ + "/" + name;
  fs::remove(path, error);
  download->setDownloadDirectory(QString::fromStdString(folder_));
  download->setDownloadFileName(QString::fromStdString(name));
  connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download, path] {
    if (!download->isFinished()) return;
    if (download->state() == QWebEngineDownloadRequest::DownloadCompleted)
      handOver_(path);
    else
      qCDebug(lcPortal) << "the guide download from" << download->url().toString()
                        << "ended unfinished:" << download->interruptReasonString();
  });
  download->accept();
}

}  // namespace harrowen
