// The embedded web view as the client uses it: navigate to an address, learn when the
// document is complete (with its title, body text and body HTML read at that moment) or when
// the load failed, and hear of the page's requests for a new window, which never open one.
// Pages load through the program's profile (url_cache.h) and the proxy set by SetProxy; they
// are silent (silent_page.h).
//
// The engine sees the page as visible only while some of the view shows on the screen: a view
// that is hidden, has no room in its window (the client's collapsed strip) or whose window is
// minimised is hidden to the engine, which then stops painting it.
//
// A load that fails (no connection, an HTTP error status) is reported by navigateError and
// then by documentComplete with Failed() true; IsErrorPage() is also true when the page's text
// holds the browser's own error text "请尝试以下操作". Main thread.
#pragma once

#include <QWebEngineView>

class QWebEngineNewWindowRequest;

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace web {

// The text of the browser's error page, by which callers tell a failed service page.
inline constexpr char kErrorPageText[] = "请尝试以下操作";

class WebView : public QWebEngineView {
  Q_OBJECT

 public:
  explicit WebView(QWidget* parent = nullptr);
  // Marks the view gone first: its page, freed afterwards, may still answer a pending read.
  ~WebView() override;

  // Loads `url`. A load still running is stopped first and the new one begins once the
  // engine has reported the stopped one's end: the engine may leave a load begun before that
  // unreported, its start and its end.
  void Navigate(const std::string& url);

  // The document as read when documentComplete was last emitted.
  const std::string& LocationUrl() const { return url_; }
  const std::string& Title() const { return title_; }
  const std::string& BodyText() const { return bodyText_; }
  const std::string& BodyHtml() const { return bodyHtml_; }
  bool Failed() const { return failed_; }
  bool IsErrorPage() const;
  // Whether the engine is told that the page shows.
  bool ShownToEngine() const;

  // Runs `script` in the page's main world and hands its result to `done`, but only while the
  // view lives: the engine answers a script still pending with nothing as it frees the page,
  // when whoever owns the view may already be half destroyed.
  void RunScript(const QString& script, std::function<void(const QVariant& result)> done);
  // Asks the page whether the user clicked a link to `url` in it a moment ago (with the mouse
  // or the keyboard), and takes that click: `answer` gets the address of the document that
  // held the link (its top page's for a frame without an address of its own, such as a srcdoc
  // frame), or an empty address. A link that the page's script clicks, and a navigation
  // that the page starts by itself (script, refresh, a frame's address, a script run during a
  // press), never count; nor does a click in a frame of another site than its page.
  void TakeUserClickedLink(const QUrl& url, std::function<void(const QUrl& page)> answer);
  // The view that shows `page`, when it is one of these views.
  static WebView* OfPage(QWebEnginePage* page);

 signals:
  // The document of the last navigation is complete and read (or the load failed).
  void documentComplete(const QString& url);
  void navigateError(const QString& url);
  // The page asked for a new window (a link with a target, window.open) for the user's press or
  // key, the first time since that input; none is opened. Other requests are refused and
  // traced.
  void newWindowRequested(const QString& url);

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ReadDocument(bool loaded);
  // Tells the engine whether the view shows, once the layouts have settled.
  void UpdateEngineVisibilityLater();
  void UpdateEngineVisibility();
  void WatchWindow();
  // Records the links that the user clicks, where the page's scripts cannot reach.
  void RecordUserClicks();
  void NewWindowAsked(const QWebEngineNewWindowRequest& request);

  std::string url_, title_, bodyText_, bodyHtml_;
  bool failed_ = false;
  bool httpError_ = false;
  int generation_ = 0;              // of navigations, so that a stale read is dropped
  bool loading_ = false;            // between the engine's start and end of a load
  std::optional<QUrl> pendingUrl_;  // to load once the stopped load has ended
  QWidget* watchedWindow_ = nullptr;
  bool visibilityUpdatePending_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool inputSinceWindow_ = false;  // a press of the user since the last new window
};

// The proxy of every web view's requests. SOCKS 4 is not offered by the browser engine.
struct Proxy {
  enum class Kind { kNone, kHttp, kSocks5 };
  Kind kind = Kind::kNone;
  std::string host;
  int port = 0;
  std::string user;
  std::string password;  // never logged
};
void SetProxy(const Proxy& proxy);

}  // namespace web
