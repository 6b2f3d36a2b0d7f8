#include "platform/web/web_view.h"

#include <QAuthenticator>
#include <QChildEvent>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <algorithm>

#include "platform/web/silent_page.h"
#include "platform/web/url_cache.h"
#include "platform/web/web_log.h"

namespace web {
namespace {

Proxy& CurrentProxy() {
  static Proxy proxy;
  return proxy;
}

// The document's title, body text and body HTML in one call.
constexpr char kReadDocument[] =
    "[document.title, document.body ? document.body.innerText : '',"
    " document.body ? document.body.outerHTML : '']";

// Kept in every document, in a script world of the program's own: the links that the user
// clicked (an event that the browser made, not the page's script), with the address of the
// document and the time. A frame of the page's own site keeps them in the page's list.
constexpr char kClickRecorder[] = R"(
(function() {
  if (window.kxwUserClicks) return;
  var own = window.kxwUserClicks = [];
  window.addEventListener('click', function(event) {
    var target = event.target;
    if (!event.isTrusted || !target || !target.closest) return;
    var link = target.closest('a[href], area[href]');
    if (!link || typeof link.href !== 'string') return;
    var clicks = own;
    try { if (window.top.kxwUserClicks) clicks = window.top.kxwUserClicks; } catch (e) {}
    // A document without an address of its own (srcdoc, about:blank) counts as its top page,
    // whose site it shares when its clicks reach the top page's list.
    var page = location.href;
    if (!/^https?:$/.test(location.protocol)) {
      try { page = window.top.location.href; } catch (e) {}
    }
    clicks.push({href: link.href, page: page, at: Date.now()});
    if (clicks.length > 20) clicks.shift();
  }, true);
})();
)";

// Takes the click on a link to the address given: the address of its document, else ''.
// A download may come well after the click (a slow server, a loaded machine): a minute counts.
constexpr char kTakeClick[] = R"(
(function(asked) {
  var clicks = window.kxwUserClicks || [];
  var href = new URL(asked[0]).href;
  for (var i = clicks.length - 1; i >= 0; --i) {
    if (clicks[i].href !== href || Date.now() - clicks[i].at > 60000) continue;
    var page = clicks[i].page;
    clicks.splice(i, 1);
    return page;
  }
  return '';
})
)";

}  // namespace

WebView::WebView(QWidget* parent) : QWebEngineView(parent) {
  // The browser's widget that takes the input is a child made with the page: its presses are
  // watched.
  installEventFilter(this);
  auto* page = new SilentPage(Profile(), this);
  setPage(page);
  page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
  connect(page, &QWebEnginePage::loadStarted, this, [this] {
    ++generation_;
    loading_ = true;
    httpError_ = false;
  });
  connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus ||
        (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain &&
         info.errorCode() >= 400))
      httpError_ = true;
  });
  connect(page, &QWebEnginePage::loadFinished, this, [this, page](bool ok) {
    if (ok) {
      const std::string url = page->url().toString().toStdString();
      page->toHtml([url](const QString& html) { Cache().Record(url, html.toStdString()); });
    }
    loading_ = false;
    ReadDocument(ok && !httpError_);
    if (pendingUrl_) {
      const QUrl url = *pendingUrl_;
      pendingUrl_.reset();
      load(url);
    }
  });
  connect(page, &QWebEnginePage::newWindowRequested, this, &WebView::NewWindowAsked);
  RecordUserClicks();
  connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
          [](const QUrl&, QAuthenticator* authenticator, const QString&) {
            authenticator->setUser(QString::fromStdString(CurrentProxy().user));
            authenticator->setPassword(QString::fromStdString(CurrentProxy().password));
          });
  WatchWindow();
}

WebView::~WebView() { *alive_ = false; }

bool WebView::ShownToEngine() const { return page()->isVisible(); }

bool WebView::event(QEvent* event) {
  const bool handled = QWebEngineView::event(event);
  switch (event->type()) {
    case QEvent::ParentChange:
      WatchWindow();
      [[fallthrough]];
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Resize:
    case QEvent::Move:
      UpdateEngineVisibilityLater();
      break;
    default:
      break;
  }
  return handled;
}

WebView* WebView::OfPage(QWebEnginePage* page) {
  return page ? qobject_cast<WebView*>(QWebEngineView::forPage(page)) : nullptr;
}

void WebView::RecordUserClicks() {
  QWebEngineScript script;
  script.setName(QStringLiteral("kxw-user-clicks"));
  script.setWorldId(QWebEngineScript::ApplicationWorld);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setRunsOnSubFrames(true);
  script.setSourceCode(QString::fromLatin1(kClickRecorder));
  page()->scripts().insert(script);
}

void WebView::TakeUserClickedLink(const QUrl& url, std::function<void(const QUrl& page)> answer) {
  const QString asked = QString::fromUtf8(
      QJsonDocument(QJsonArray{url.toString(QUrl::FullyEncoded)}).toJson(QJsonDocument::Compact));
  page()->runJavaScript(QString::fromLatin1(kTakeClick) + "(" + asked + ")",
                        QWebEngineScript::ApplicationWorld,
                        [alive = alive_, answer = std::move(answer)](const QVariant& page) {
                          if (*alive) answer(QUrl(page.toString()));
                        });
}

void WebView::RunScript(const QString& script, std::function<void(const QVariant& result)> done) {
  page()->runJavaScript(script, [alive = alive_, done = std::move(done)](const QVariant& result) {
    if (*alive) done(result);
  });
}

void WebView::NewWindowAsked(const QWebEngineNewWindowRequest& request) {
  // One window for each press or key of the user: the engine tells a request made while the
  // user acts from one that a timer or a second call makes.
  const QString url = request.requestedUrl().toString();
  if (!request.isUserInitiated() || !inputSinceWindow_) {
    qCDebug(lcWeb) << "a new window that no input of the user asked for was refused:" << url;
    return;
  }
  inputSinceWindow_ = false;
  emit newWindowRequested(url);
}

bool WebView::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (watched == watchedWindow_) {
    // The window the view lies in: whether the view still shows.
    if (type == QEvent::Resize || type == QEvent::WindowStateChange || type == QEvent::Show ||
        type == QEvent::Hide)
      UpdateEngineVisibilityLater();
    return QWebEngineView::eventFilter(watched, event);
  }
  switch (type) {
    case QEvent::ChildAdded:
      if (watched == this) static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
      break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
      // The user's own input inside the page (the engine's child widget).
      if (watched != this) inputSinceWindow_ = true;
      break;
    default:
      break;
  }
  return QWebEngineView::eventFilter(watched, event);
}

void WebView::WatchWindow() {
  QWidget* top = window();
  if (top == watchedWindow_) return;
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  watchedWindow_ = top != this ? top : nullptr;
  if (watchedWindow_) watchedWindow_->installEventFilter(this);
}

void WebView::UpdateEngineVisibilityLater() {
  if (visibilityUpdatePending_) return;
  visibilityUpdatePending_ = true;
  QTimer::singleShot(0, this, [this] {
    visibilityUpdatePending_ = false;
    UpdateEngineVisibility();
  });
}

void WebView::UpdateEngineVisibility() {
  // The part of the view within its window, each ancestor clipping it.
  QRect area = rect();
  for (const QWidget* widget = this; !widget->isWindow() && widget->parentWidget();
       widget = widget->parentWidget())
    area = area.translated(widget->pos()) & widget->parentWidget()->rect();
  const bool shows = isVisible() && !window()->isMinimized() && !area.isEmpty();
  if (page()->isVisible() != shows) page()->setVisible(shows);
}

void WebView::Navigate(const std::string& url) {
  const QUrl address(QString::fromStdString(url));
  if (!loading_) return load(address);
  // Kept before the stop, whose end the engine may report at once.
  pendingUrl_ = address;
  stop();
}

bool WebView::IsErrorPage() const {
  return failed_ || bodyText_.find(kErrorPageText) != std::string::npos;
}

void WebView::ReadDocument(bool loaded) {
  const int generation = generation_;
  const QString url = page()->url().toString(QUrl::FullyEncoded);
  if (!loaded) emit navigateError(url);
  page()->runJavaScript(QString::fromLatin1(kReadDocument), [alive = alive_, self = this,
                                                             generation, url,
                                                             loaded](const QVariant& result) {
    if (!*alive || self->generation_ != generation) return;
    const QVariantList parts = result.toList();
    auto part = [&](int i) { return i < parts.size() ? parts[i].toString().toStdString() : ""; };
    self->url_ = url.toStdString();
    self->title_ = part(0);
    self->bodyText_ = part(1);
    self->bodyHtml_ = part(2);
    self->failed_ = !loaded;
    emit self->documentComplete(url);
  });
}

void SetProxy(const Proxy& proxy) {
  CurrentProxy() = proxy;
  QNetworkProxy qt(QNetworkProxy::NoProxy);
  if (proxy.kind != Proxy::Kind::kNone && !proxy.host.empty() && proxy.port > 0) {
    qt = QNetworkProxy(
        proxy.kind == Proxy::Kind::kHttp ? QNetworkProxy::HttpProxy : QNetworkProxy::Socks5Proxy,
        QString::fromStdString(proxy.host), static_cast<quint16>(proxy.port),
        QString::fromStdString(proxy.user), QString::fromStdString(proxy.password));
  }
  QNetworkProxyFactory::setUseSystemConfiguration(false);
  QNetworkProxy::setApplicationProxy(qt);
}

}  // namespace web
