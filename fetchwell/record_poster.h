// Sends a record to the service as the form's browser controls did: an HTTP POST of the
// record's GBK bytes with the one header "Content-Type: application/x-www-form-urlencoded",
// and, for the analysis request, reads the page that comes back. Asynchronous: the reply
// arrives later on the calling thread's event loop.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <functional>
#include <string>

namespace fetchwell {

// The most of a reply that is read (an analysis reply lists at most a thousand links): a longer
// reply is dropped unread and counts as one that never came.
inline constexpr qint64 kReplyLimit = qint64{4} << 20;

// The page a request returned, as a browser shows it.
struct ReplyPage {
  std::string url;       // the address the page came from
  std::string title;     // the document's title
  std::string bodyText;  // the text of its body (tags removed, entities decoded)
  bool failed = false;   // the server could not be reached or sent too much: an error page
};

// Reads a returned body: HTML gives its title and body text; other types are their text.
// Bytes are GBK unless the content type names UTF-8.
ReplyPage ReadReplyPage(const std::string& url, const QByteArray& body, const QString& contentType);

class RecordPoster : public QObject {
 public:
  using ReplyHandler = std::function<void(const ReplyPage&)>;

  // Posts `record`; `onReply` (may be empty) gets the page when it has arrived.
  void Post(const std::string& url, const std::string& record, ReplyHandler onReply);
  // Drops every request in flight; no handler runs for them afterwards.
  void Stop();

 private:
  QNetworkAccessManager network_;
};

}  // namespace fetchwell
