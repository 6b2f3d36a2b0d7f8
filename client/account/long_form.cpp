/*
 * Builds the login window and runs the account check in two modes: silently at start-up, and
 * interactively from the login button, where an empty online answer falls back to loading the
 * request in a hidden browser. LoadAccountFiles must run before any check or save; until it does,
 * installDir_ is empty and SaveRecoLong does nothing. A valid login saves the account, opens the
 * management page with the reply in its address, and passes the reply to AccountState; any other
 * answer logs off.
 */
#include "client/account/long_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QThread>

#include <memory>
#include <optional>

#include "client/account/account_check.h"
#include "client/account/account_log.h"
#include "client/account/account_state.h"
#include "client/account/mang_user.h"
#include "client/base/required_hooks.h"
#include "client/base/web_address.h"
#include "client/portal/browser_events.h"
#include "platform/http/query_value.h"
#include "platform/web/url_cache.h"
#include "platform/web/web_view.h"
#include "platform/win/message_box.h"
#include "platform/win/screen_place.h"

namespace harrowen {
namespace {

// With 16 slices of 500 ms each, the browser's wait is bounded to about 8 seconds.
constexpr int kBrowserWaits = 16;
constexpr int kBrowserWaitMs = 500;

}  // namespace

TLongForm::TLongForm(AccountState& account, TMangUser& mangUser, QWidget* parent)
    : QWidget(parent, Qt::Window), account_(account), mangUser_(mangUser) {
  setWindowTitle(QStringLiteral("用户登录"));
  resize(348, 194);
  setMinimumSize(150, 50);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("帐 号："), this), 0, 0);
  suiComboBox1 = new QComboBox(this);
  suiComboBox1->setEditable(true);
  grid->addWidget(suiComboBox1, 0, 1, 1, 2);
  suiImageButton1 = new QPushButton(QStringLiteral("注册"), this);
  grid->addWidget(suiImageButton1, 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("密 码："), this), 1, 0);
  suiEdit1 = new QLineEdit(this);
  suiEdit1->setEchoMode(QLineEdit::Password);
  grid->addWidget(suiEdit1, 1, 1, 1, 2);
  suiImageButton2 = new QPushButton(QStringLiteral("▼"), this);
  auto* PopupMenu1 = new QMenu(this);
  PopupMenu1->addAction(QStringLiteral("忘记密码"), this, [this] { N1Click(); });
  PopupMenu1->addAction(QStringLiteral("清除该条目"), this, [this] { N3Click(); });
  suiImageButton2->setMenu(PopupMenu1);
  grid->addWidget(suiImageButton2, 1, 3);
  CheckBox1 = new QCheckBox(QStringLiteral("自动登录"), this);
  CheckBox1->setChecked(true);
  // 自动登录 is always ticked and cannot be changed, so every save writes auto as "1".
  CheckBox1->setEnabled(false);
  CheckBox2 = new QCheckBox(QStringLiteral("记住密码"), this);
  CheckBox2->setChecked(true);
  grid->addWidget(CheckBox1, 2, 1);
  grid->addWidget(CheckBox2, 2, 2);
  suiImageButton3 = new QPushButton(QStringLiteral("登录"), this);
  suiImageButton3->setDefault(true);
  suiImageButton4 = new QPushButton(QStringLiteral("关闭"), this);
  grid->addWidget(suiImageButton3, 3, 1);
  grid->addWidget(suiImageButton4, 3, 2);
  connect(suiImageButton3, &QPushButton::clicked, this, [this] { suiImageButton3Click(); });
  connect(suiImageButton4, &QPushButton::clicked, this, [this] { hide(); });
  connect(suiImageButton1, &QPushButton::clicked, this, [this] { suiImageButton1Click(); });
  // Toggling 记住密码 saves at once, so unticking it writes uspa as "".
  connect(CheckBox2, &QCheckBox::toggled, this, [this] { SaveRecoLong(); });
  win::CentreOnScreen(*this);
}

void TLongForm::LoadAccountFiles(const std::string& pageQuery, const std::string& checkSuffix,
                                 const std::string& installDir) {
  pageQuery_ = pageQuery;
  checkSuffix_ = checkSuffix;
  installDir_ = installDir;
  const RecoLong stored = ReadRecoLong(installDir + "/default/recolong.dat");
  suiComboBox1->setEditText(QString::fromStdString(stored.name));
  suiEdit1->setText(QString::fromStdString(stored.password));
  addresses_ = ReadLongUrl(installDir + "/default/longurl.dat");
}

void TLongForm::CheckAccount(bool interactive, std::function<void(const std::string& reply)> done) {
  // The running check is cancelled even when there is no check address; in that case `done` runs
  // at once with "".
  check_.Cancel();
  if (addresses_.check.empty()) return done({});
  const std::string name = suiComboBox1->currentText().toStdString();
  const std::string request =
      AccountCheckRequest(addresses_.check, name, suiEdit1->text().toStdString(), checkSuffix_);
  // A name of only blanks counts as no account, which matches the request where blanks are
  // stripped, so its refusal is not traced.
  const bool namesAccount = name.find_first_not_of(' ') != std::string::npos;
  check_ = CheckAccountOnline(
      request, namesAccount,
      [this, interactive, request, done = std::move(done)](const std::string& online) {
        std::string reply = online;
        // Only the interactive check falls back to the browser. The browser's answer is tested
        // again below, so its "NotFindUser" marker, which holds no separator, becomes "".
        if (reply.empty() && interactive) reply = BrowserCheck(request);
        done(IsValidAccountReply(reply) ? reply : std::string());
      });
}

// The hidden browser's try: its page's text is the reply.
std::string TLongForm::BrowserCheck(const std::string& request) {
  web::WebView browser;
  // Shared with the page's callbacks, which may come after the wait.
  auto answer = std::make_shared<std::optional<std::string>>();
  OnBrowserEvents(
      browser, &browser,
      [&browser, answer](const std::string&) {
        // A page that cannot be read, or one whose text holds the browser's error text, gives
        // "NotFindUser"; a load failure (the second callback) gives the same.
        ReadPageText(browser, [answer](const std::optional<PageText>& page) {
          *answer = !page || page->bodyText.find(kBrowserErrorText) != std::string::npos
                        ? std::string("NotFindUser")
                        : page->bodyText;
        });
      },
      [answer] { *answer = "NotFindUser"; });
  browser.setUrl(QUrl(QString::fromStdString(request)));
  // Events are pumped in slices of up to 500 ms so that the page and its callbacks run on this
  // thread; the loop ends early once an answer is set.
  for (int wait = 0; wait < kBrowserWaits && !*answer; ++wait) {
    QElapsedTimer slice;
    slice.start();
    while (!*answer && slice.elapsed() < kBrowserWaitMs)
      QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  browser.stop();
  // The address holds the password: no copy of it stays in the URL cache.
  web::Cache().PurgeUrlCache(request);
  // A timeout leaves the optional empty, which gives "".
  return answer->value_or(std::string());
}

void TLongForm::SaveRecoLong() {
  // Before LoadAccountFiles there is no path, so nothing is saved and no warning is shown.
  if (installDir_.empty()) return;
  const std::string file = installDir_ + "/default/recolong.dat";
  if (harrowen::SaveRecoLong(
          file, RecoLong{suiComboBox1->currentText().toStdString(), suiEdit1->text().toStdString(),
                         CheckBox1->isChecked(), CheckBox2->isChecked()}))
    return;
  qCDebug(lcAccount) << "the account was not saved to" << file.c_str();
  win::ShowMessage({"提示", std::string(kAccountNotSaved) + "\n" + file, win::MessageButtons::kOk,
                    win::MessageIcon::kWarning},
                   this);
}

void TLongForm::RequireLateHooks() const {
  // This hook is set after construction, so it is checked here and not in the constructor.
  harrowen::RequireHooks("TLongForm", {{"OpenRegistration", bool(OpenRegistration)}});
}

void TLongForm::suiImageButton1Click() {
  OpenRegistration(addresses_.reg);
  hide();
}

void TLongForm::N1Click() { OpenWebAddress(addresses_.forgotPassword); }

// Clearing both fields and saving overwrites the stored name and password with "".
void TLongForm::N3Click() {
  suiComboBox1->setEditText(QString());
  suiEdit1->clear();
  SaveRecoLong();
}

void TLongForm::suiImageButton3Click() {
  // Keeps the form on top while the check, and any browser wait, runs; processEvents lets the flag
  // take effect first.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  QApplication::processEvents();
  // Cleared so that a failed login keeps no earlier reply or page.
  keptReply_.clear();
  accountPage_.clear();
  CheckAccount(true, [this](const std::string& reply) { LoginChecked(reply); });
}

void TLongForm::LoginChecked(const std::string& reply) {
  if (!reply.empty()) {
    keptReply_ = reply;
    const std::string name = suiComboBox1->currentText().toStdString();
    // The name is encoded with its blanks kept, unlike in the check request; the whole reply goes
    // into the id parameter.
    accountPage_ = addresses_.manage + "?" + pageQuery_ + "&uid=" + http::EncodeQueryValue(name) +
                   "&id=" + http::EncodeQueryValue(reply);
    SaveRecoLong();
    hide();
    mangUser_.ShowAccountPage("Tessaly帐户管理--" + name, accountPage_);
    account_.ApplyAccountReply(reply);
  } else {
    // An invalid answer logs off before the message is shown.
    account_.ClearAccountReply();
    win::ShowMessage({"提示", "抱歉，用户名和密码验证不通过，请重新登录！",
                      win::MessageButtons::kOk, win::MessageIcon::kInformation},
                     this);
  }
}

void CheckAccountAtStart(TLongForm& form, AccountState& account, const std::string& pageQuery,
                         const std::string& checkSuffix, const std::string& installDir,
                         std::function<void()> done) {
  form.LoadAccountFiles(pageQuery, checkSuffix, installDir);
  // The start-up check is not interactive, so there is no browser fallback; `done` may be empty.
  form.CheckAccount(false, [&account, done = std::move(done)](const std::string& reply) {
    account.ApplyStartReply(reply);
    if (done) done();
  });
}

}  // namespace harrowen
