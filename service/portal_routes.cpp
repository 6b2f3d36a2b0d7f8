#include "service/portal_routes.h"

#include <string>

#include "common/codepage.h"
#include "service/login_routes.h"
#include "service/title_routes.h"

namespace kxw::service {
namespace {

// "{报纸}" in a page's body stands for a link to the newspaper channel.
constexpr char kNewspapersMark[] = "{报纸}";
// Its text "报纸" does not contain the mark, so replacing marks cannot loop.
constexpr char kNewspapersLink[] = "<a href=\"/portal/channel1.htm\">报纸</a>";
constexpr char kHelp[] =
    "<p>在{报纸}频道点击刊名，刊物即开始下载，下载中就可以在阅读器里翻阅。</p>"
    "<p>下载中心的“我的刊物”按日期和地区列出已下载的刊物，可以阅读、删除、导出和导入。</p>"
    "<p>“我的链接”频道保存您常去的网页，点击“添加链接&gt;&gt;”编辑。</p>";

// Each entry becomes one route at `path`; `body` may hold "{报纸}" marks.
struct StaticPage {
  const char* path;
  const char* title;
  const char* body;    // HTML
  bool strip = false;  // a page for a low panel: the title before the text, on one line
};
// The newspaper channel entry here is a plain page; the road routes register the same path later,
// with the guide list.
constexpr StaticPage kPages[] = {
    {"/", "Tessaly首页", "<p>欢迎访问Tessaly。今天出版的报纸列在{报纸}频道，下载后即可阅读。</p>"},
    {"/portal/channel0.htm", "今日报刊", "<p>今天出版的报刊列在{报纸}频道。</p>"},
    {"/portal/channel1.htm", "报纸", "<p>今日出版的报纸。</p>"},
    {"/portal/links.htm", "我的链接", "<p>您常去的网页。</p>"},
    {"/portal/channel3.htm", "期刊", "<p>期刊正在整理中，请先阅读{报纸}频道的今日报纸。</p>"},
    {"/portal/channel4.htm", "帮助", kHelp},
    {"/portal/tab0.htm", "自选报纸",
     "<p>您还没有自选报纸。从{报纸}频道下载的报纸都在“我的刊物”里。</p>"},
    {"/portal/tab1.htm", "当地报纸", "<p>广东省广州市的报纸列在{报纸}频道。</p>"},
    {"/portal/tab2.htm", "推荐报纸", "<p>今日推荐：南方晨报、北方周刊，在{报纸}频道下载。</p>"},
    {"/portal/tab3.htm", "今日报纸", "<p>今日出版的报纸列在{报纸}频道。</p>"},
    {"/portal/tab4.htm", "全国报纸", "<p>全国各地的报纸列在{报纸}频道。</p>"},
    {"/portal/search.htm", "搜索", "<p>在{报纸}频道查找今日出版的报纸。</p>"},
    {"/portal/help.htm", "使用帮助", kHelp},
    {"/portal/adpanel.htm", "公告", "欢迎使用！今日报纸已可下载。", true},
    {kDownloadAdPagePath, "下载中心",
     "<p>在{报纸}频道点击刊名，刊物就出现在这里的任务列表中，下载中即可阅读。</p>"},
    {kPopupAdPagePath, "欢迎使用Tessaly",
     "<p>今日推荐：南方晨报、北方周刊。</p><p>在{报纸}频道点击刊名即可下载阅读。</p>"},
    {kOfflinePagePath, "离线阅读",
     "<p>暂时连不上服务器。已下载的刊物仍可在“我的刊物”中阅读，连上网络后请点击“重试”。</p>"},
};

std::string WithLinks(std::string body) {
  const std::string mark = kNewspapersMark;
  // The search restarts at the replacement's position; this ends because the link holds no mark.
  for (auto at = body.find(mark); at != std::string::npos; at = body.find(mark, at))
    body.replace(at, mark.size(), kNewspapersLink);
  return body;
}

}  // namespace

std::string TryOutList() {
  // Path constants from other routes are joined in, so the links follow those paths.
  return WithLinks(std::string("<h4 style=\"color:#1c3c78\">试一试</h4><ul id=\"tryout\">"
                               "<li>HTTP下载：在{报纸}频道点击“南方晨报”或“北方周刊”。</li>"
                               "<li>BT下载：在{报纸}频道点击“东方画报”。</li>"
                               "<li>电子版：在{报纸}频道点击“南方晨报电子版”。</li>"
                               "<li>下载程序：打开<a href=\"") +
                   kProtocolPagePath +
                   "\">这个页面</a>，它的标题请客户端启动下载程序BKXWDown.exe"
                   "（本安装不带该程序，客户端提示找不到它）。</li>"
                   "<li>用户登录：点击上方的“用户登录”，用户名 reader，密码 reading。</li>"
                   "<li>数据更新：<a href=\"" +
                   kUpdateRequestPath +
                   "\">发布数据更新</a>，退出后重新启动，客户端下载并安装它，然后提示数据已更新。"
                   "</li></ul>");
}

// The title and body are inserted without escaping, so they must already be fit for HTML.
HttpReply PortalPage(const std::string& title, const std::string& body) {
  return HttpReply{200,
                   "<html><head><meta charset=\"utf-8\"><title>" + title +
                       "</title></head><body style=\"margin:8px;font:14px sans-serif;"
                       "background:#f4f8fc\"><h3 style=\"color:#1c3c78\">" +
                       title + "</h3>" + body + "</body></html>",
                   "text/html; charset=utf-8"};
}

void RegisterPortalRoutes(HttpServer& server) {
  // The reply is the location framed by "RetuAdd" on both sides, converted to GBK.
  server.AddHandler(kLocationPath, [](const HttpRequest&) {
    return HttpReply{200, kxw::ToGbk(std::string("RetuAdd") + kStandInLocation + "RetuAdd"),
                     "text/html; charset=gb2312"};
  });
  for (const StaticPage& page : kPages) {
    // Strip pages get smaller margins and font and put the bold title before the text, separated
    // by an ideographic space.
    const HttpReply reply =
        page.strip
            ? HttpReply{200,
                        std::string("<html><head><meta charset=\"utf-8\"><title>") + page.title +
                            "</title></head><body style=\"margin:4px;font:13px "
                            "sans-serif;background:#f4f8fc\"><b style=\"color:#1c3c78\">" +
                            page.title + "</b>　" + WithLinks(page.body) + "</body></html>",
                        "text/html; charset=utf-8"}
            : PortalPage(page.title, WithLinks(page.body));
    // The reply is built once and copied into the handler, so every request gets the same bytes.
    server.AddHandler(page.path, [reply](const HttpRequest&) { return reply; });
  }
}

}  // namespace kxw::service
