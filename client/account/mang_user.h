// The account management window MangUser: a browser showing the service's account page after
// a login, loaded 50 ms after it is shown. Main thread only.
#pragma once

#include <QTimer>
#include <QWidget>

#include <string>

namespace web {
class WebView;
}

namespace harrowen {

class TMangUser : public QWidget {
 public:
  explicit TMangUser(QWidget* parent = nullptr);

  // Shows the window with its caption and loads `address` 50 ms later.
  void ShowAccountPage(const std::string& caption, const std::string& address);
  void Timer1Timer();

  web::WebView& Browser() { return *CppWebBrowser1; }

  QTimer Timer1;

 private:
  std::string address_;
  web::WebView* CppWebBrowser1 = nullptr;
};

}  // namespace harrowen
