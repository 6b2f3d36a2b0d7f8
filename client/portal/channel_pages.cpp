/*
 * Runs the channel page area. OpenChannel or a tab click shows the loading text, builds the five
 * hosts and the path, and starts the single-shot Timer11; each tick of Timer11 loads the path from
 * the next host. A failed navigation, an unreadable page or a page holding kBrowserErrorText
 * rearms Timer11 one second later. After all five hosts, the failed text and suiButton3 show, and
 * suiButton3 reopens the same channel. navigation_ is raised at every load, so that a page read
 * finishing after a newer load is dropped, and state_ decides which failures still count.
 */
#include "client/portal/channel_pages.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWebEnginePage>

#include "client/base/required_hooks.h"
#include "client/portal/browser_events.h"
#include "client/portal/portal_log.h"
#include "client/requests/channel_address.h"
#include "platform/web/url_cache.h"
#include "platform/web/web_view.h"

namespace harrowen {
namespace {

constexpr int kAttemptMs = 1000;
constexpr int kReloadMs = 1200000;
// The page's own host plus the four fallback hosts; also the limit on attempts.
constexpr int kHostCount = 5;

}  // namespace

ChannelPages::ChannelPages(std::array<std::string, 4> fallbackHosts, Hooks hooks, QWidget* parent)
    : QWidget(parent), fallbackHosts_(std::move(fallbackHosts)), hooks_(std::move(hooks)) {
  // openLinks is left out because channel 2 loads like the others without it.
  RequireHooks("ChannelPages", {{"linePar", bool(hooks_.linePar)},
                                {"movePos", bool(hooks_.movePos)},
                                {"setWindowWidth", bool(hooks_.setWindowWidth)},
                                {"startWatcher", bool(hooks_.startWatcher)},
                                {"clickChannel0", bool(hooks_.clickChannel0)}});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  suiPageControl1 = new QTabBar(this);
  suiPageControl1->hide();
  layout->addWidget(suiPageControl1);

  auto* area = new QWidget(this);
  layout->addWidget(area, 1);
  auto* areaLayout = new QVBoxLayout(area);
  areaLayout->setContentsMargins(0, 0, 0, 0);
  Panel6Caption = new QLabel(area);
  Panel6Caption->setAlignment(Qt::AlignCenter);
  areaLayout->addWidget(Panel6Caption, 1);
  Panel13 = new QWidget(area);
  auto* pageLayout = new QVBoxLayout(Panel13);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  CppWebBrowser1 = new web::WebView(Panel13);
  pageLayout->addWidget(CppWebBrowser1);
  areaLayout->addWidget(Panel13, 1);
  Panel13->hide();
  suiButton3 = new QPushButton(QStringLiteral("刷新"), this);
  suiButton3->hide();

  Timer11.setSingleShot(true);
  Timer11.setInterval(kAttemptMs);
  connect(&Timer11, &QTimer::timeout, this, [this] { Timer11Timer(); });
  Timer8.setInterval(kReloadMs);
  connect(&Timer8, &QTimer::timeout, this, [this] { Timer8Timer(); });
  connect(suiButton3, &QPushButton::clicked, this, [this] { suiButton3Click(); });
  connect(suiPageControl1, &QTabBar::tabBarClicked, this,
          [this](int index) { suiPageControl1Change(index); });
  OnBrowserEvents(
      *CppWebBrowser1, this, [this](const std::string&) { DocumentComplete(); },
      [this](const std::string& url, const std::string& cause) { NavigateError(url, cause); });
}

// Titles go to the bar and addresses to tabAddresses_ by the same index.
void ChannelPages::SetTabPages(const std::array<std::pair<std::string, std::string>, 5>& tabs) {
  while (suiPageControl1->count() > 0) suiPageControl1->removeTab(0);
  for (size_t i = 0; i < tabs.size(); ++i) {
    suiPageControl1->addTab(QString::fromStdString(tabs[i].first));
    tabAddresses_[i] = tabs[i].second;
  }
}

std::string ChannelPages::StateText() const { return Panel6Caption->text().toStdString(); }

bool ChannelPages::BeginOpen(const std::string& pageAddress) {
  hooks_.setWindowWidth();
  return !pageAddress.empty();
}

// Channel and address are stored before the empty check, so that suiButton3 retries the same pair.
void ChannelPages::OpenChannel(int channel, const std::string& pageAddress) {
  currentChannel_ = channel;
  currentAddress_ = pageAddress;
  if (!BeginOpen(pageAddress)) return;
  if (channel == 0) {
    suiPageControl1->show();
    suiPageControl1->setCurrentIndex(0);
  } else {
    suiPageControl1->hide();
  }
  // With openLinks set, channel 2 hands the address, with the query block, to the links panel and
  // starts no host attempts; its page arrives later through OpenLinkPage.
  if (channel == 2 && hooks_.openLinks) {
    ShowLoading();
    hooks_.openLinks(WithQueryBlock(pageAddress, hooks_.linePar()));
    return;
  }
  StartAttempts(pageAddress);
}

void ChannelPages::ShowLoading() {
  Timer11.stop();  // no attempt or late read of an earlier page goes on
  // Raising navigation_ makes any page read still pending from the earlier load be ignored.
  ++navigation_;
  Panel13->hide();
  Panel6Caption->show();
  suiButton3->hide();
  Panel6Caption->setText(QString::fromUtf8(kChannelLoadingText));
  state_ = State::kLoading;
}

void ChannelPages::OpenLinkPage(const std::string& address) {
  ShowLoading();
  if (!address.empty()) web::Cache().PurgeUrlCache(address);
  // Tagging the browser with the current channel lets DocumentComplete accept the page; a link
  // page loads from its own address only, with no fallback hosts.
  browserTag_ = currentChannel_;
  CppWebBrowser1->Navigate(address);
}

void ChannelPages::OpenTabPage(const std::string& pageAddress) {
  if (!BeginOpen(pageAddress)) return;
  StartAttempts(pageAddress);
}

void ChannelPages::suiPageControl1Change(int index) {
  if (index == 0) {
    hooks_.clickChannel0();
  } else if (index > 0 && index < kHostCount) {
    suiPageControl1->setCurrentIndex(index);
    OpenTabPage(tabAddresses_[size_t(index)]);
  }
}

void ChannelPages::StartAttempts(const std::string& pageAddress) {
  ShowLoading();
  const PageTarget target = PageTargetFor(pageAddress, hooks_.linePar(), fallbackHosts_);
  pageHosts_ = target.hosts;
  pagePath_ = target.path;
  // Timer11's first tick makes attempt_ 1 and loads from hosts[0], the page's own host.
  attempt_ = 0;
  Timer11.start();
}

void ChannelPages::Timer11Timer() {
  Timer11.stop();
  ++attempt_;
  // Ticks 1 to 5 use hosts[0] to hosts[4]; on tick 6 attempt_ is 6, which exceeds 5, so the failed
  // state is set and Timer11 stays stopped.
  if (attempt_ > kHostCount) {
    qCDebug(lcPortal) << "channel" << currentChannel_
                      << "failed on every host:" << pagePath_.c_str();
    Panel6Caption->setText(QString::fromUtf8(kChannelFailedText));
    suiButton3->show();
    suiButton3->raise();
    state_ = State::kFailed;
    return;
  }
  const std::string& host = pageHosts_[size_t(attempt_ - 1)];
  web::Cache().PurgeUrlCache(host);
  browserTag_ = currentChannel_;
  ++navigation_;
  CppWebBrowser1->Navigate(host + pagePath_);
}

void ChannelPages::NavigateError(const std::string& url, const std::string& cause) {
  // Channel 2 failures are ignored, and so are failures arriving once a page is shown or the
  // attempts have ended.
  if (currentChannel_ == 2 || state_ != State::kLoading) return;
  qCDebug(lcPortal) << "channel" << currentChannel_ << "page" << url.c_str()
                    << "failed:" << cause.c_str();
  Timer11.start();
}

void ChannelPages::DocumentComplete() {
  // A page loaded for another channel is not taken as this channel's page.
  if (browserTag_ != currentChannel_) return;
  // Channel 2 pages are shown without reading their text.
  if (currentChannel_ == 2) return ShowPage();
  const unsigned navigation = navigation_;
  QPointer<ChannelPages> self(this);
  ReadPageText(*CppWebBrowser1, [self, navigation](const std::optional<PageText>& page) {
    if (!self || navigation != self->navigation_) return;
    const std::string url = self->CppWebBrowser1->url().toString().toStdString();
    if (!page) {
      qCDebug(lcPortal) << "channel page" << url.c_str() << "could not be read";
      // A document that cannot be read counts as a failed attempt.
      return self->Timer11.start();
    }
    // The body HTML is kept even when it turns out to be the browser's error page.
    self->keptPageHtml_ = page->bodyHtml;
    if (page->bodyText.find(kBrowserErrorText) != std::string::npos) {
      qCDebug(lcPortal) << "channel page" << url.c_str() << "shows the browser's error page";
      return self->Timer11.start();
    }
    self->ShowPage();
  });
}

void ChannelPages::ShowPage() {
  Panel6Caption->hide();  // the page covers the state text
  Panel13->show();
  state_ = State::kShown;
  // Only channel 0 starts the watcher and scrolls to movePos.
  if (currentChannel_ != 0) return;
  hooks_.startWatcher();
  const int movePos = hooks_.movePos();
  CppWebBrowser1->page()->runJavaScript(
      QStringLiteral("if (document.body) document.body.scrollTop = %1;").arg(movePos));
}

void ChannelPages::Timer8Timer() {
  // Channel 0 is reloaded through its button, and only while it is the current channel.
  if (currentChannel_ == 0) hooks_.clickChannel0();
}

void ChannelPages::suiButton3Click() { OpenChannel(currentChannel_, currentAddress_); }

void ChannelPages::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Keeps suiButton3 centred horizontally and 30 pixels below the vertical centre.
  suiButton3->move((width() - suiButton3->width()) / 2, (height() - suiButton3->height()) / 2 + 30);
}

}  // namespace harrowen
