#include "platform/web/web_view.h"

#include <QAuthenticator>
#include <QChildEvent>
#include <QEvent>
#include <QNetworkProxy>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <algorithm>

#include "platform/web/silent_page.h"
#include "platform/web/url_cache.h"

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

// How long after the user's press a link navigation still counts as the user's click.
constexpr auto kClickWindow = std::chrono::seconds(2);
// How long a clicked link's download may take to be asked for: the server answers first, and
// a loaded machine or a slow server may take a while.
constexpr auto kClickedLinkLife = std::chrono::seconds(60);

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
  connect(page, &QWebEnginePage::newWindowRequested, this,
          [this](QWebEngineNewWindowRequest& request) {
            emit newWindowRequested(request.requestedUrl().toString());
          });
  connect(page, &QWebEnginePage::navigationRequested, this,
          [this](QWebEngineNavigationRequest& request) {
            if (request.navigationType() == QWebEngineNavigationRequest::LinkClickedNavigation &&
                UserActedJustNow())
              clickedLinks_.push_back({request.url(), std::chrono::steady_clock::now()});
          });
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

bool WebView::UserActedJustNow() const {
  return std::chrono::steady_clock::now() - userInput_ < kClickWindow;
}

bool WebView::TakeUserClickedLink(const QUrl& url) {
  // The link was clicked when its navigation began; its download comes once the server has
  // answered, which may be well after the click itself.
  const auto found = std::find_if(clickedLinks_.begin(), clickedLinks_.end(),
                                  [&](const ClickedLink& link) { return link.url == url; });
  if (found == clickedLinks_.end()) return false;
  const bool clicked = std::chrono::steady_clock::now() - found->at < kClickedLinkLife;
  clickedLinks_.erase(found);
  return clicked;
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
      if (watched != this) {
        userInput_ = std::chrono::steady_clock::now();
        clickedLinks_.clear();
      }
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
