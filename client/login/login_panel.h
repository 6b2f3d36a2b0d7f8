// The login box of the main window's login area (Panel15): the pictures, the status line
// Panel16 and the buttons 取消登录, 重试, 代理设置 and 退出 in Panel17, and the offline
// library panel Panel18 above them. It presents a LoginFlow and sends the buttons to it.
#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace harrowen {

class LoginFlow;

// What 代理设置 and 退出 do. Both are required: the panel checks them where it is built.
struct LoginPanelHooks {
  std::function<void()> openSettings;
  std::function<void()> closeMainWindow;
};

class LoginPanel : public QWidget {
  Q_OBJECT

 public:
  LoginPanel(LoginFlow& flow, LoginPanelHooks hooks, QWidget* parent = nullptr);

  QLabel* Image13 = nullptr;          // the service's picture
  QLabel* Image14 = nullptr;          // the animation
  QWidget* Panel17 = nullptr;         // status line and buttons
  QLabel* Panel16 = nullptr;          // status line
  QWidget* Panel18 = nullptr;         // the offline library (its layout takes the library)
  QPushButton* suiButton1 = nullptr;  // 取消登录
  QPushButton* suiButton2 = nullptr;  // 重试
  QPushButton* suiButton5 = nullptr;  // 代理设置
  QPushButton* suiButton4 = nullptr;  // 退出

 private:
  void ShowView();

  LoginPanelHooks hooks_;
  LoginFlow& flow_;
  QVBoxLayout* layout_ = nullptr;
};

}  // namespace harrowen
