/*
 * Shows the account management page in a window that holds one web view. ShowAccountPage stores
 * the address and shows the window on top. A 50 ms single-shot timer then drops any cached copy of
 * the address and loads it, so the page starts loading only after the window is shown.
 */
#include "client/account/mang_user.h"

#include <QVBoxLayout>

#include "client/portal/browser_events.h"
#include "platform/web/url_cache.h"
#include "platform/web/web_view.h"
#include "platform/win/screen_place.h"

namespace harrowen {

TMangUser::TMangUser(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Tessaly帐号管理"));
  resize(696, 534);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  CppWebBrowser1 = new web::WebView(this);
  layout->addWidget(CppWebBrowser1);
  Timer1.setSingleShot(true);
  Timer1.setInterval(50);
  connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  win::CentreOnScreen(*this);
}

void TMangUser::ShowAccountPage(const std::string& caption, const std::string& address) {
  address_ = address;
  setWindowTitle(QString::fromStdString(caption));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  show();
  Timer1.start();
}

void TMangUser::Timer1Timer() {
  Timer1.stop();
  // The purge runs before the load, so a cached copy of this address, which holds the reply, is
  // dropped first.
  web::Cache().PurgeUrlCache(address_);
  CppWebBrowser1->setUrl(QUrl(QString::fromStdString(address_)));
}

}  // namespace harrowen
