#include "fetchwell/host/page_links.h"

#include <QRegularExpression>
#include <QUrl>
#include <fstream>

#include "common/codepage.h"
#include "common/profile.h"

namespace fetchwell::host {

namespace {

QString PlainText(QString html) {
  static const QRegularExpression tags("<[^>]*>");
  html.remove(tags);
  html.replace("&nbsp;", " ").replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
  return html.trimmed();
}

}  // namespace

LoadedPage ReadPage(const std::string& url, const QString& html) {
  LoadedPage page;
  page.url = url;
  const auto options =
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;
  static const QRegularExpression title("<title[^>]*>(.*?)</title\\s*>", options);
  static const QRegularExpression anchor(
      "<a\\b[^>]*\\bhref\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))[^>]*>(.*?)</a\\s*>",
      options);
  static const QRegularExpression body("<body[^>]*>(.*)(</body\\s*>|$)", options);
  if (auto m = title.match(html); m.hasMatch()) page.title = PlainText(m.captured(1)).toStdString();
  const QUrl base(QString::fromStdString(url));
  for (auto it = anchor.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    QString href = m.captured(1) + m.captured(2) + m.captured(3);
    href.replace("&amp;", "&");
    const QUrl resolved = base.resolved(QUrl(href));
    page.links.push_back(
        {resolved.toString().toStdString(), PlainText(m.captured(4)).toStdString()});
  }
  const auto m = body.match(html);
  page.text = PlainText(m.hasMatch() ? m.captured(1) : html).toStdString();
  return page;
}

bool WriteHandOver(const std::string& handOverPath, const std::string& pageTextFile,
                   const LoadedPage& page, bool autoexec) {
  {
    std::ofstream text(pageTextFile, std::ios::binary | std::ios::trunc);
    text << kxw::ToGbk(page.text);
    if (!text) return false;
  }
  std::remove(handOverPath.c_str());
  bool ok =
      kxw::WriteProfileString(handOverPath, "MAIN", "LocalUrl", page.url) &&
      kxw::WriteProfileString(handOverPath, "MAIN", "LocalTitle", page.title) &&
      kxw::WriteProfileString(handOverPath, "MAIN", "SoureFile", pageTextFile) &&
      kxw::WriteProfileString(handOverPath, "MAIN", "Autoexec", autoexec ? "1" : "0") &&
      kxw::WriteProfileString(handOverPath, "MAIN", "Count", std::to_string(page.links.size()));
  for (std::size_t n = 0; ok && n < page.links.size(); ++n) {
    const std::string section = "URL" + std::to_string(n);
    ok = kxw::WriteProfileString(handOverPath, section, "strUrl", page.links[n].url) &&
         kxw::WriteProfileString(handOverPath, section, "UrlName", page.links[n].text);
  }
  return ok;
}

}  // namespace fetchwell::host
