// The built-in browser window Form2: the registration window and, with the setting 自带的浏览器,
// the window of pages that the portal opens in a new window. Its browser is made at run time,
// replaced at each reuse and freed when the window closes; the title protocol of its pages
// starts the program that the last account reply names (field 71), taken only from the
// install folder.
//
// Main thread. Created once by the main window and kept for the run.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "client/portal/title_protocol.h"

namespace web {
class WebView;
}

namespace harrowen {

inline constexpr char kForm2Caption[] = "用户注册";
inline constexpr char kForm2BrowserCaption[] = "Tessaly Internet Explorer浏览器";
inline constexpr std::size_t kAccountProgramField = 71;

class TForm2 : public QWidget {
  Q_OBJECT

 public:
  // `accountProgram` answers field 71 of the last account reply (empty when it had fewer than
  // 72 fields); `isServicePage` which pages are the service's.
  TForm2(std::string installDir, std::function<std::string()> accountProgram,
         std::function<bool(const std::string& url)> isServicePage, QWidget* parent = nullptr);

  // A fresh browser in place of the one before (which is freed).
  web::WebView* CreateBrowser();
  // A page that the portal opens in a new window: the caption, the window shown (restored
  // when minimised), a fresh browser on `url`.
  void OpenNewWindow(const std::string& url);
  // The registration page: the caption 用户注册, the window shown (restored when minimised),
  // a fresh browser on `url`.
  void OpenRegistration(const std::string& url);

  web::WebView* Browser() const { return browser_; }
  TitleProtocol Title;  // Timer13

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FreeBrowser();
  void ShowPage(const char* caption, const std::string& url);

  std::string installDir_;
  web::WebView* browser_ = nullptr;
};

}  // namespace harrowen
