#include "client/portal/browser_events.h"

#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <memory>
#include <string>

#include "platform/web/web_view.h"

namespace harrowen {

namespace {

std::string FailureOf(const QWebEngineLoadingInfo& info) {
  if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
    return "HTTP status " + std::to_string(info.errorCode());
  return info.errorString().toStdString() + " (error " + std::to_string(info.errorCode()) + ")";
}

}  // namespace

void OnBrowserEvents(
    web::WebView& view, QObject* context,
    std::function<void(const std::string& url)> documentComplete,
    std::function<void(const std::string& url, const std::string& cause)> navigateError) {
  // The address of the latest load that started: a stopped load that no later one replaced
  // ended without a page.
  auto latest = std::make_shared<QUrl>();
  QObject::connect(
      view.page(), &QWebEnginePage::loadingChanged, context,
      [documentComplete, navigateError, latest, context](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
          *latest = info.url();
          return;
        }
        // A load answered as a download or with no content stops without a page; one that a
        // later navigation replaced stops too, which is no failure. The replacing load starts
        // at about the same time: it is waited for one turn of the event loop.
        if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus) {
          const QUrl url = info.url();
          QTimer::singleShot(0, context, [navigateError, latest, url] {
            if (*latest == url) navigateError(url.toString().toStdString(), kNoPageCause);
          });
          return;
        }
        // A failed load reports an error page of the browser's own; a completed one of those
        // is not a page of the service.
        if (info.isErrorPage() && info.status() != QWebEngineLoadingInfo::LoadFailedStatus) return;
        const bool errorStatus =
            info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain &&
            info.errorCode() >= 400;
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus ||
            (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && errorStatus))
          navigateError(info.url().toString().toStdString(), FailureOf(info));
        else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
          documentComplete(info.url().toString().toStdString());
      });
}

void OnBrowserEvents(web::WebView& view, QObject* context,
                     std::function<void(const std::string& url)> documentComplete,
                     std::function<void()> navigateError) {
  OnBrowserEvents(view, context, std::move(documentComplete),
                  [navigateError](const std::string&, const std::string&) { navigateError(); });
}

void ReadPageText(web::WebView& view, std::function<void(const std::optional<PageText>&)> done) {
  view.RunScript(
      QStringLiteral("[document.title, document.body ? document.body.outerHTML : '',"
                     " document.body ? document.body.innerText : '']"),
      [done](const QVariant& result) {
        const QVariantList parts = result.toList();
        if (parts.size() != 3) return done(std::nullopt);
        done(PageText{parts[0].toString().toStdString(), parts[1].toString().toStdString(),
                      parts[2].toString().toStdString()});
      });
}

}  // namespace harrowen
