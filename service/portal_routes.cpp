#include "service/portal_routes.h"

#include <string>

#include "common/codepage.h"

namespace kxw::service {
namespace {

HttpReply Page(const std::string& title, const std::string& body) {
  return HttpReply{200,
                   "<html><head><meta charset=\"utf-8\"><title>" + title +
                       "</title></head><body style=\"margin:8px;font:14px sans-serif;"
                       "background:#f4f8fc\"><h3 style=\"color:#1c3c78\">" +
                       title + "</h3>" + body + "</body></html>",
                   "text/html; charset=utf-8"};
}

struct PortalPage {
  const char* path;
  const char* title;
};
constexpr PortalPage kPages[] = {
    {"/portal/channel0.htm", "今日报刊"}, {"/portal/channel1.htm", "报纸"},
    {"/portal/links.htm", "我的链接"},    {"/portal/channel3.htm", "期刊"},
    {"/portal/channel4.htm", "帮助"},     {"/portal/tab0.htm", "自选报纸"},
    {"/portal/tab1.htm", "当地报纸"},     {"/portal/tab2.htm", "推荐报纸"},
    {"/portal/tab3.htm", "今日报纸"},     {"/portal/tab4.htm", "全国报纸"},
    {"/portal/search.htm", "搜索"},       {"/portal/help.htm", "使用帮助"},
    {"/portal/adpanel.htm", "公告"},
};

}  // namespace

void RegisterPortalRoutes(HttpServer& server) {
  server.AddHandler(kLocationPath, [](const HttpRequest&) {
    return HttpReply{200, kxw::ToGbk(std::string("RetuAdd") + kStandInLocation + "RetuAdd"),
                     "text/html; charset=gb2312"};
  });
  for (const PortalPage& page : kPages) {
    const std::string title = page.title;
    server.AddHandler(page.path, [title](const HttpRequest& request) {
      return Page(title, "<p>" + title + "</p><p style=\"color:#666\">" + request.target + "</p>");
    });
  }
}

}  // namespace kxw::service
