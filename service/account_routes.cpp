#include "service/account_routes.h"

#include <mutex>
#include <string>

#include "common/markup_escape.h"

namespace kxw::service {
namespace {

HttpReply AccountPage(const std::string& title, const PortalState& account) {
  std::lock_guard lock(account.mutex);
  return HttpReply{200,
                   "<html><head><meta charset=\"utf-8\"><title>" + title +
                       "</title></head><body style=\"margin:8px;font:14px sans-serif;"
                       "background:#f4f8fc\"><h3 style=\"color:#1c3c78\">" +
                       title + "</h3><p>本服务只有一个帐号：帐号 " +
                       kxw::EscapeMarkup(account.accountName) + "，密码 " +
                       kxw::EscapeMarkup(account.accountPassword) + "。</p></body></html>",
                   "text/html; charset=utf-8"};
}

}  // namespace

void RegisterAccountRoutes(HttpServer& server, std::shared_ptr<const PortalState> state) {
  server.AddHandler(kAccountRegisterPath,
                    [state](const HttpRequest&) { return AccountPage("用户注册", *state); });
  server.AddHandler(kAccountPasswordPath,
                    [state](const HttpRequest&) { return AccountPage("忘记密码", *state); });
}

}  // namespace kxw::service
