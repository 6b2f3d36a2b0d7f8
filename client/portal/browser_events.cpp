#include "client/portal/browser_events.h"

#include <QVariantList>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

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
  QObject::connect(
      view.page(), &QWebEnginePage::loadingChanged, context,
      [documentComplete, navigateError](const QWebEngineLoadingInfo& info) {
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
