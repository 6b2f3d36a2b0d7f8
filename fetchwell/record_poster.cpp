#include "fetchwell/record_poster.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

#include "common/codepage.h"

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

QString StripTags(QString html) {
  static const QRegularExpression hidden(
      "<(script|style)\\b[^>]*>.*?</\\1\\s*>",
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression breaks("<(br|/p|/div|/tr|/li)\\b[^>]*>",
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tags("<[^>]*>");
  html.remove(hidden);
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
  connect(reply, &QNetworkReply::finished, this, [reply, onReply = std::move(onReply)] {
    reply->deleteLater();
    if (!onReply) return;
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
