/*
 * Shows the ad page in a fixed-height browser that starts hidden, reloads it on Timer1 and
 * switches to the local page when a load fails or the page holds kBrowserErrorText. Start arms
 * Timer1 at 10 ms. Its first tick shows the panel and sets the period, and every tick purges the
 * cache and loads url_. shown_ and navigation_ are shared by the tick, the failure handler and
 * DocumentComplete, so that a late page read is dropped.
 */
#include "client/portal/ad_panel.h"

#include <QPointer>
#include <QVBoxLayout>

#include "client/portal/browser_events.h"
#include "client/portal/portal_log.h"
#include "platform/web/url_cache.h"
#include "platform/web/web_view.h"

namespace harrowen {

AdPanel::AdPanel(std::string url, std::string localUrl, int periodMs, QWidget* parent)
    : QWidget(parent), url_(std::move(url)), localUrl_(std::move(localUrl)), periodMs_(periodMs) {
  setFixedHeight(kAdPanelHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  CppWebBrowser3 = new web::WebView(this);
  layout->addWidget(CppWebBrowser3);
  hide();
  Timer1.setInterval(10);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  // A no-page stop counts only for the address last loaded; network errors and error statuses
  // always switch to the local page.
  OnBrowserEvents(
      *CppWebBrowser3, this, [this](const std::string& done) { DocumentComplete(done); },
      [this](const std::string& url, const std::string& cause) {
        // A link of the ad that the user clicked may be a download (a guide file).
        if (cause == kNoPageCause && url != shown_) return;
        qCDebug(lcPortal) << "ad page" << url.c_str() << "failed:" << cause.c_str();
        ShowLocalPage();
      });
}

void AdPanel::Start() {
  started_ = false;
  Timer1.setInterval(10);
  Timer1.start();
}

void AdPanel::Timer1Timer() {
  if (!started_) {
    started_ = true;
    Timer1.setInterval(periodMs_);
    show();
  }
  web::Cache().PurgeUrlCache(url_);
  shown_ = url_;
  ++navigation_;
  CppWebBrowser3->setUrl(QUrl(QString::fromStdString(url_)));
}

void AdPanel::DocumentComplete(const std::string& url) {
  if (QString::fromStdString(url).toUpper().indexOf(QStringLiteral("HTTP:")) < 0) return;
  const unsigned navigation = navigation_;
  QPointer<AdPanel> self(this);
  ReadPageText(*CppWebBrowser3, [self, navigation](const std::optional<PageText>& page) {
    // A read from a load that a newer navigation replaced is ignored.
    if (!self || navigation != self->navigation_ || !page) return;
    if (page->bodyText.find(kBrowserErrorText) == std::string::npos) return;
    qCDebug(lcPortal) << "ad page" << self->shown_.c_str() << "shows the browser's error page";
    self->ShowLocalPage();
  });
}

void AdPanel::ShowLocalPage() {
  // Returns when the local page is already loaded, so that its own failure does not reload it over
  // and over.
  if (shown_ == localUrl_) return;
  shown_ = localUrl_;
  ++navigation_;
  CppWebBrowser3->setUrl(QUrl(QString::fromStdString(localUrl_)));
}

}  // namespace harrowen
