// The ad panel (Panel14): a 55-pixel browser at the bottom of the portal that loads the
// service's ad page and reloads it every period, and shows a local page instead while the
// service cannot be reached or answers with an error. Main thread only.
#pragma once

#include <QTimer>
#include <QWidget>

#include <string>

namespace web {
class WebView;
}

namespace harrowen {

inline constexpr int kAdPanelHeight = 55;

class AdPanel : public QWidget {
 public:
  // `url`: the ad page (PanelGGUrl + "?usid=" + Usid, or the local CheckApi page on the first
  // run); `localUrl`: the local page; `periodMs`: PanelRefreshMs.
  AdPanel(std::string url, std::string localUrl, int periodMs, QWidget* parent = nullptr);

  // Arms Timer1 (10 ms, then every period); the panel shows at its first tick.
  void Start();
  void Timer1Timer();

  web::WebView& Browser() { return *CppWebBrowser3; }
  // The address the browser was last told to load.
  const std::string& Shown() const { return shown_; }

  QTimer Timer1;

 private:
  void DocumentComplete(const std::string& url);
  void ShowLocalPage();

  std::string url_, localUrl_;
  int periodMs_;
  bool started_ = false;  // Timer1's Tag
  unsigned navigation_ = 0;
  std::string shown_;
  web::WebView* CppWebBrowser3 = nullptr;
};

}  // namespace harrowen
