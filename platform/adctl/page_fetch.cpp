/*
 * Fetches one page at a time over HTTP and turns its bytes into text. Start drops any earlier
 * fetch. An answer with status 200 and a body of at most kMaxServicePageBytes goes through
 * DecodePage to the callback. Cancel unhooks the reply from this object first, so the callback
 * never runs afterwards.
 */
#include "platform/adctl/page_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>

#include "common/ascii_case.h"
#include "common/codepage.h"

namespace adctl {
namespace {

constexpr qint64 kMaxServicePageBytes = 1024 * 1024;
constexpr int kTransferTimeoutMs = 15000;

// The name after "charset=" in `text`, up to a quote, ";", ">" or a blank; empty when none.
std::string CharsetIn(const std::string& text) {
  const std::string lower = kxw::ToAsciiLower(text);
  // Matching runs on the lowered copy, so "Charset=UTF-8" yields "utf-8"; 8 is the length of
  // "charset=". A "/" also ends the name.
  const std::size_t at = lower.find("charset=");
  if (at == std::string::npos) return {};
  std::size_t begin = at + 8;
  while (begin < lower.size() && (lower[begin] == '"' || lower[begin] == '\'')) ++begin;
  std::size_t end = begin;
  while (end < lower.size() && lower[end] != '"' && lower[end] != '\'' && lower[end] != ';' &&
         lower[end] != '>' && lower[end] != ' ' && lower[end] != '/')
    ++end;
  return lower.substr(begin, end - begin);
}

}  // namespace

PageFetch::~PageFetch() { Cancel(); }

void PageFetch::Start(const std::string& url, std::function<void(const std::string&)> done) {
  Cancel();
  if (!network_) {
    // Made once and owned by this object as its Qt parent; later fetches reuse it.
    network_ = new QNetworkAccessManager(this);
    network_->setTransferTimeout(kTransferTimeoutMs);
  }
  QNetworkRequest request(QUrl(QString::fromStdString(url)));
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  QNetworkReply* reply = network_->get(request);
  reply_ = reply;
  // An answer larger than a page is dropped while it comes.
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > kMaxServicePageBytes) reply->abort();
  });
  // Connected with this object as context, so Cancel's disconnect(this) removes this handler and
  // an aborted reply never reaches done.
  connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError ||
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
      return;
    const QByteArray body = reply->readAll();
    // Checked again because the body may be complete before the progress handler aborts it.
    if (body.isEmpty() || body.size() > kMaxServicePageBytes) return;
    done(DecodePage(body.toStdString(),
                    reply->header(QNetworkRequest::ContentTypeHeader).toString().toStdString()));
  });
}

void PageFetch::Cancel() {
  if (!reply_) return;
  QNetworkReply* reply = reply_;
  reply_ = nullptr;
  reply->disconnect(this);
  reply->abort();
  reply->deleteLater();
}

std::string DecodePage(const std::string& bytes, const std::string& contentType) {
  std::string charset = CharsetIn(contentType);
  // Without a charset in the header, the first 1024 bytes are searched for a meta tag such as
  // <meta charset="utf-8">. Any other name, or none, falls to GBK.
  if (charset.empty()) charset = CharsetIn(bytes.substr(0, 1024));
  if (charset == "utf-8" || charset == "utf8") {
    QStringDecoder utf8(QStringDecoder::Utf8);
    return QString(utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))))
        .toStdString();
  }
  return kxw::FromGbk(bytes);
}

}  // namespace adctl
