// The account login window LongForm ("用户登录"): account name and password, checked against
// the service; a valid login keeps the account in recolong.dat (the password only when
// 记住密码 is ticked), opens the account management window and hands the reply to the main
// window's account state; an invalid one logs off. Main thread only.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "client/account/account_files.h"
#include "client/requests/service_requests.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace harrowen {

class AccountState;
class TMangUser;

// The account used last could not be saved to recolong.dat (named after it).
inline constexpr char kAccountNotSaved[] = "登录信息无法保存到以下文件,请检查文件的权限和磁盘空间:";

class TLongForm : public QWidget {
 public:
  TLongForm(AccountState& account, TMangUser& mangUser, QWidget* parent = nullptr);

  // The texts of the start-up check and the account files of the install folder.
  void LoadAccountFiles(const std::string& pageQuery, const std::string& checkSuffix,
                        const std::string& installDir);
  // The check against the service, beside the event loop; `done` gets the reply when valid,
  // else "" (at once when there is no check address). When interactive and the service gives
  // no answer, the hidden browser asks once more (at most 16 × 500 ms). A new check ends the
  // one still running.
  void CheckAccount(bool interactive, std::function<void(const std::string& reply)> done);
  // A check is running.
  bool Checking() const { return check_.Running(); }
  void SaveRecoLong();

  void suiImageButton3Click();  // login
  void suiImageButton1Click();  // registration
  void N1Click();               // 忘记密码: the page in the desktop's browser
  void N3Click();               // 清除该条目

  // Shows the registration page in the built-in browser window. Required: wired by the main
  // window after the form is made, it is checked by RequireLateHooks.
  std::function<void(const std::string& url)> OpenRegistration;
  void RequireLateHooks() const;

  QComboBox& AccountBox() { return *suiComboBox1; }
  QLineEdit& PasswordEdit() { return *suiEdit1; }
  QCheckBox& KeepPassword() { return *CheckBox2; }

 private:
  std::string BrowserCheck(const std::string& request);
  // The login button's check has answered.
  void LoginChecked(const std::string& reply);

  AccountState& account_;
  TMangUser& mangUser_;
  std::string installDir_, pageQuery_, checkSuffix_;
  AccountAddresses addresses_;
  std::string keptReply_, accountPage_;
  ServiceCall check_;

  QComboBox* suiComboBox1 = nullptr;
  QLineEdit* suiEdit1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;          // 自动登录
  QCheckBox* CheckBox2 = nullptr;          // 记住密码
  QPushButton* suiImageButton1 = nullptr;  // 注册
  QPushButton* suiImageButton2 = nullptr;  // the menu PopupMenu1
  QPushButton* suiImageButton3 = nullptr;
  QPushButton* suiImageButton4 = nullptr;
};

// The start-up check: the stored account is tested once, silently; `done` runs once the
// account state has taken the answer.
void CheckAccountAtStart(TLongForm& form, AccountState& account, const std::string& pageQuery,
                         const std::string& checkSuffix, const std::string& installDir,
                         std::function<void()> done);

}  // namespace harrowen
