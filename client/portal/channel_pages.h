// The channel page area of the portal (Panel6): the channel browser, the state text with the
// 刷新 button, and the five tabs of channel 0. Opening a channel loads its page with the query
// block, from the channel's own host first and then from the four fallback page hosts, one
// second apart, until a page arrives that is not the browser's error page; after the fifth
// failure the state text says so and the 刷新 button shows. Channel 0 reloads every 20 minutes.
// Main thread only; the main window owns it and gives it what it needs through Hooks.
#pragma once

#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QTabBar;

namespace web {
class WebView;
}

namespace harrowen {

// The state texts of the page area.
inline constexpr char kChannelLoadingText[] = "正在读取数据，请稍候......";
inline constexpr char kChannelFailedText[] = "加载数据失败，请检查网络是否连接。";

class ChannelPages : public QWidget {
 public:
  // All but openLinks are required: the pages check them where they are built.
  struct Hooks {
    std::function<std::string()> linePar;  // the query block now
    std::function<int()> movePos;          // MovePos of InitStart
    std::function<void()> setWindowWidth;  // step 1 of an open
    // Channel 2: the links panel. Optional: without it channel 2 loads like the others.
    std::function<void(const std::string&)> openLinks;
    std::function<void()> startWatcher;   // Timer12, after a page of channel 0
    std::function<void()> clickChannel0;  // the strip's button of channel 0
  };

  ChannelPages(std::array<std::string, 4> fallbackHosts, Hooks hooks, QWidget* parent = nullptr);

  // Opens the channel with its page address (the channel button's address).
  void OpenChannel(int channel, const std::string& pageAddress);
  // Sets channel 2's links panel (the hook openLinks).
  void SetOpenLinks(std::function<void(const std::string&)> openLinks) {
    hooks_.openLinks = std::move(openLinks);
  }
  // Shows a link of the links panel in the channel browser: the address as it is, from its
  // own host only.
  void OpenLinkPage(const std::string& address);
  // Opens a tab page of channel 0; the channel stays 0.
  void OpenTabPage(const std::string& pageAddress);
  // The five tab pages of channel 0: titles and addresses.
  void SetTabPages(const std::array<std::pair<std::string, std::string>, 5>& tabs);
  void suiPageControl1Change(int index);
  void Timer11Timer();
  void Timer8Timer();
  void suiButton3Click();

  enum class State { kIdle, kLoading, kShown, kFailed };
  State PageState() const { return state_; }
  int CurrentChannel() const { return currentChannel_; }
  const std::array<std::string, 5>& PageHosts() const { return pageHosts_; }
  const std::string& PagePath() const { return pagePath_; }
  const std::string& KeptPageHtml() const { return keptPageHtml_; }
  std::string StateText() const;
  web::WebView& Browser() { return *CppWebBrowser1; }
  QTabBar& Tabs() { return *suiPageControl1; }
  QPushButton& RefreshButton() { return *suiButton3; }

  QTimer Timer11;  // the next attempt, one second after a failure
  QTimer Timer8;   // reload of channel 0, every 20 minutes

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Steps shared by a channel and a tab page; false when the address is empty.
  bool BeginOpen(const std::string& pageAddress);
  void StartAttempts(const std::string& pageAddress);
  // The state text in place of the page, while a page loads.
  void ShowLoading();
  void DocumentComplete();
  void NavigateError(const std::string& url, const std::string& cause);
  void ShowPage();

  std::array<std::string, 4> fallbackHosts_;
  Hooks hooks_;
  int currentChannel_ = 0;
  std::string currentAddress_;
  int attempt_ = 0;          // Timer11's Tag
  int browserTag_ = -1;      // the channel the browser was last told to load
  unsigned navigation_ = 0;  // counts navigations, so that late reads are dropped
  std::array<std::string, 5> pageHosts_;
  std::string pagePath_;
  std::string keptPageHtml_;
  std::array<std::string, 5> tabAddresses_;
  State state_ = State::kIdle;

  QLabel* Panel6Caption = nullptr;
  QPushButton* suiButton3 = nullptr;  // 刷新
  QWidget* Panel13 = nullptr;         // holds the browser
  QTabBar* suiPageControl1 = nullptr;
  web::WebView* CppWebBrowser1 = nullptr;
};

}  // namespace harrowen
