#include "client/portal/guide_links.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include <filesystem>
#include <optional>

#include "client/base/harrowen_texts.h"
#include "client/base/required_hooks.h"
#include "client/portal/portal_log.h"
#include "common/ascii_case.h"
#include "platform/web/web_view.h"
#include "platform/win/message.h"
#include "platform/win/user_paths.h"

namespace harrowen {

namespace fs = std::filesystem;

namespace {

std::string QuestionPart(const std::string& text, std::size_t maxCharacters) {
  const QString whole = QString::fromStdString(text);
  QString part;
  std::size_t characters = 0;
  for (qsizetype i = 0; i < whole.size(); ++i) {
    if (characters == maxCharacters) return (part + QStringLiteral("…")).toStdString();
    const QChar c = whole[i];
    // Nothing in it may start a line of its own.
    const bool breaks = c.category() == QChar::Other_Control ||
                        c.category() == QChar::Separator_Line ||
                        c.category() == QChar::Separator_Paragraph;
    part += breaks ? QChar(' ') : c;
    if (c.isHighSurrogate() && i + 1 < whole.size()) part += whole[++i];
    ++characters;
  }
  return part.toStdString();
}

}  // namespace

// A guide being saved under a name of its own while the page answers for the click.
struct GuideLinks::Pending {
  QPointer<QWebEngineDownloadRequest> download;
  QString url;
  std::string part;               // the file being saved
  std::string path;               // the guide's own name, once taken
  std::optional<QUrl> clickedOn;  // the page's answer: the link's document, or empty
  bool finished = false;
  bool saved = false;
  bool settled = false;  // taken, asked about or refused: once
  QString failure;       // why the download ended unfinished
};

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

std::string ForeignGuideQuestion(const std::string& title, const std::string& site) {
  return "网站 " + QuestionPart(site, kQuestionSiteCharacters) + " 要求下载《" +
         QuestionPart(title, kQuestionTitleCharacters) + "》。\n该网站不是本服务的网站，是否下载？";
}

GuideLinks::GuideLinks(QWebEngineProfile& profile, std::string folder, Hooks hooks, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), hooks_(std::move(hooks)) {
  RequireHooks("GuideLinks", {{"handOver", bool(hooks_.handOver)},
                              {"serviceHosts", bool(hooks_.serviceHosts)},
                              {"guideTitle", bool(hooks_.guideTitle)}});
  connect(&profile, &QWebEngineProfile::downloadRequested, this, &GuideLinks::Requested);
}

void GuideLinks::Requested(QWebEngineDownloadRequest* download) {
  const std::string name = download->suggestedFileName().toStdString();
  std::error_code error;
  if (!folder_.empty()) fs::create_directories(folder_, error);
  web::WebView* view = web::WebView::OfPage(download->page());
  if (folder_.empty() || error || !IsGuideFileName(name) || !view) {
    download->cancel();
    return;
  }
  // The guide is saved while the page is asked whether the user clicked its link: the request
  // must be accepted at once.
  auto pending = std::make_shared<Pending>();
  pending->download = download;
  pending->url = download->url().toString();
  pending->part = name + "." + std::to_string(download->id()) + ".part";
  pending->path = folder_ + "/" + name;
  download->setDownloadDirectory(QString::fromStdString(folder_));
  download->setDownloadFileName(QString::fromStdString(pending->part));
  pending->part = folder_ + "/" + pending->part;
  connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, pending] {
    if (!pending->download || !pending->download->isFinished()) return;
    pending->finished = true;
    pending->saved = pending->download->state() == QWebEngineDownloadRequest::DownloadCompleted;
    if (!pending->saved) pending->failure = pending->download->interruptReasonString();
    Settle(pending);
  });
  download->accept();
  view->TakeUserClickedLink(download->url(), [self = QPointer(this), pending](const QUrl& page) {
    pending->clickedOn = page;
    if (page.isEmpty() && pending->download && !pending->finished) pending->download->cancel();
    if (self) self->Settle(pending);
  });
}

void GuideLinks::Settle(const std::shared_ptr<Pending>& pending) {
  // The page's answer may cancel the download, which finishes it at once: both then settle.
  if (!pending->finished || !pending->clickedOn || pending->settled) return;
  pending->settled = true;
  std::error_code error;
  if (pending->clickedOn->isEmpty()) {
    qCDebug(lcPortal) << "a guide that no click of the user asked for was refused:" << pending->url;
    fs::remove(pending->part, error);
    return;
  }
  if (!pending->saved) {
    qCDebug(lcPortal) << "a guide was not saved:" << pending->url << pending->failure;
    fs::remove(pending->part, error);
    return;
  }
  // A guide of the same name saved earlier has been handed over already: the new one
  // replaces it rather than getting a name of its own.
  fs::remove(pending->path, error);
  fs::rename(pending->part, pending->path, error);
  if (error) {
    qCDebug(lcPortal) << "a guide could not be kept:" << pending->path.c_str()
                      << error.message().c_str();
    fs::remove(pending->part, error);
    return;
  }
  const QUrl page = *pending->clickedOn;
  if (IsServiceHost(page)) {
    hooks_.handOver(pending->path);
    return;
  }
  const std::string site = page.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                         QUrl::RemoveQuery | QUrl::RemoveFragment)
                               .toString()
                               .toStdString();
  // Asked outside the download's own signal, which the question's event loop would hold.
  QTimer::singleShot(0, this, [this, path = pending->path, site] { Ask(path, site); });
}

void GuideLinks::Ask(const std::string& path, const std::string& site) {
  const std::string title = hooks_.guideTitle(path);
  const bool yes =
      !title.empty() && hooks_.messages &&
      hooks_.messages->ShowMessage({kHintTitle, ForeignGuideQuestion(title, site),
                                    win::MessageButtons::kYesNoDefaultNo,
                                    win::MessageIcon::kQuestion}) == win::MessageAnswer::kYes;
  if (!yes) {
    qCDebug(lcPortal) << "a guide of another site was not taken:" << site.c_str() << path.c_str();
    std::error_code error;
    fs::remove(path, error);
    return;
  }
  hooks_.handOver(path);
}

bool GuideLinks::IsServiceHost(const QUrl& page) const {
  if (page.host().isEmpty()) return false;
  auto port = [](const QUrl& url) {
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443
                                                                                           : 80);
  };
  for (const std::string& host : hooks_.serviceHosts()) {
    const QUrl service(QString::fromStdString(host));
    if (!service.host().isEmpty() && service.host() == page.host() && port(service) == port(page))
      return true;
  }
  return false;
}

}  // namespace harrowen
