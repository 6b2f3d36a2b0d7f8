#include "fetchwell/record_poster.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>
#include <memory>
#include <utility>

#include "common/codepage.h"
#include "fetchwell/fetchwell_log.h"

namespace fetchwell {

namespace {

QString DecodeEntities(QString text) {
  static const QRegularExpression numeric("&#(x?)([0-9a-fA-F]+);");
  QString out;
  qsizetype last = 0;
  auto it = numeric.globalMatch(text);
  while (it.hasNext()) {
    auto m = it.next();
    out += text.mid(last, m.capturedStart() - last);
    bool ok = false;
    const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
    if (ok && code > 0 && code < 0x110000) {
      const char32_t c = code;
      out += QString::fromUcs4(&c, 1);
    }
    last = m.capturedEnd();
  }
  out += text.mid(last);
  out.replace("&nbsp;", " ").replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"");
  out.replace("&#39;", "'").replace("&amp;", "&");
  return out;
}

bool IsAsciiWordChar(QChar c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsAsciiBlank(QChar c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first closing tag "</name" + blanks + ">" of one element name at or after a position.
// Positions only grow while a page is read, so a tag found (or none found) stays the answer
// for later positions up to it: each part of the page is searched once.
class ClosingTagFinder {
 public:
  ClosingTagFinder(const QString& html, QLatin1StringView name) : html_(html), name_(name) {}

  // The tag's start and the position after it, or a start of -1.
  std::pair<qsizetype, qsizetype> From(qsizetype from) {
    if (searched_ && from >= searchedFrom_ && (start_ < 0 || from <= start_)) return {start_, end_};
    searched_ = true;
    searchedFrom_ = from;
    for (start_ = html_.indexOf(name_, from, Qt::CaseInsensitive); start_ >= 0;
         start_ = html_.indexOf(name_, start_ + 1, Qt::CaseInsensitive)) {
      end_ = start_ + name_.size();
      while (end_ < html_.size() && IsAsciiBlank(html_[end_])) ++end_;
      if (end_ < html_.size() && html_[end_] == '>') {
        ++end_;
        break;
      }
    }
    return {start_, end_};
  }

 private:
  const QString& html_;
  const QLatin1StringView name_;
  bool searched_ = false;
  qsizetype searchedFrom_ = 0;
  qsizetype start_ = -1;
  qsizetype end_ = 0;
};

// The page without its script and style elements, each from its opening tag to the first
// closing tag of its name (an element never closed keeps its text). Read in one pass: a hostile
// reply of many unclosed elements must not make each of them search the rest of the page.
QString RemoveHiddenElements(const QString& html) {
  struct Element {
    QLatin1StringView name;
    ClosingTagFinder closing;
  };
  Element elements[] = {{QLatin1StringView("script"), {html, QLatin1StringView("</script")}},
                        {QLatin1StringView("style"), {html, QLatin1StringView("</style")}}};
  QString kept;
  qsizetype keptUpTo = 0;
  qsizetype tagEnd = -1;  // the first ">" at or after the position, once looked for
  for (qsizetype at = html.indexOf('<'); at >= 0; at = html.indexOf('<', at + 1)) {
    for (Element& element : elements) {
      const qsizetype nameEnd = at + 1 + element.name.size();
      if (nameEnd >= html.size() ||
          !QStringView(html)
               .sliced(at + 1, element.name.size())
               .startsWith(element.name, Qt::CaseInsensitive) ||
          IsAsciiWordChar(html[nameEnd]))
        continue;
      if (tagEnd < nameEnd) tagEnd = html.indexOf('>', nameEnd);
      if (tagEnd < 0) return kept + html.sliced(keptUpTo);  // no opening tag can end any more
      const auto [closeStart, closeEnd] = element.closing.From(tagEnd + 1);
      if (closeStart < 0) break;
      kept += html.sliced(keptUpTo, at - keptUpTo);
      keptUpTo = closeEnd;
      at = closeEnd - 1;
      break;
    }
  }
  return kept + html.sliced(keptUpTo);
}

QString StripTags(QString html) {
  static const QRegularExpression breaks("<(br|/p|/div|/tr|/li)\\b[^>]*>",
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tags("<[^>]*>");
  html = RemoveHiddenElements(html);
  html.replace(breaks, "\n");
  html.remove(tags);
  return DecodeEntities(html);
}

}  // namespace

ReplyPage ReadReplyPage(const std::string& url, const QByteArray& body,
                        const QString& contentType) {
  ReplyPage page;
  page.url = url;
  const std::string bytes(body.constData(), static_cast<std::size_t>(body.size()));
  const QString text = QString::fromStdString(
      contentType.contains("utf-8", Qt::CaseInsensitive) ? bytes : kxw::FromGbk(bytes));
  if (!contentType.contains("html", Qt::CaseInsensitive)) {
    page.bodyText = text.toStdString();
    return page;
  }
  static const QRegularExpression title(
      "<title[^>]*>(.*?)</title\\s*>",
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression bodyPart(
      "<body[^>]*>(.*)(</body\\s*>|$)",
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  if (auto m = title.match(text); m.hasMatch())
    page.title = StripTags(m.captured(1)).trimmed().toStdString();
  const auto m = bodyPart.match(text);
  page.bodyText = StripTags(m.hasMatch() ? m.captured(1) : text).toStdString();
  return page;
}

void RecordPoster::Post(const std::string& url, const std::string& record, ReplyHandler onReply) {
  QNetworkRequest request{QUrl(QString::fromStdString(url))};
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
  const std::string bytes = kxw::ToGbk(record);
  QNetworkReply* reply =
      network_.post(request, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  auto tooLong = std::make_shared<bool>(false);
  connect(reply, &QNetworkReply::downloadProgress, reply,
          [reply, tooLong](qint64 received, qint64 declared) {
            if (*tooLong || (received <= kReplyLimit && declared <= kReplyLimit)) return;
            *tooLong = true;
            qCDebug(lcFetchwell) << "a reply over the limit was dropped:" << reply->url();
            reply->abort();
          });
  connect(reply, &QNetworkReply::finished, this, [reply, tooLong, onReply = std::move(onReply)] {
    reply->deleteLater();
    if (!onReply) return;
    if (*tooLong) {
      onReply({reply->url().toString().toStdString(), {}, {}, /*failed=*/true});
      return;
    }
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    ReplyPage page = ReadReplyPage(reply->url().toString().toStdString(), reply->readAll(),
                                   reply->header(QNetworkRequest::ContentTypeHeader).toString());
    page.failed = !answered;
    onReply(page);
  });
}

void RecordPoster::Stop() {
  for (QNetworkReply* reply : network_.findChildren<QNetworkReply*>()) {
    reply->disconnect(this);
    reply->abort();
  }
}

}  // namespace fetchwell
