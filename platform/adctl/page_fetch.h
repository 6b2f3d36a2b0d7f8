// A panel's page from the service, fetched in the background on the main thread: the page
// of a successful answer (status 200), at most 1 MiB, as text: UTF-8 when the answer says so
// (its Content-Type, else its meta tag), else GBK as the service writes its pages.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;

namespace adctl {

class PageFetch : public QObject {
 public:
  PageFetch() = default;
  ~PageFetch() override;
  PageFetch(const PageFetch&) = delete;
  PageFetch& operator=(const PageFetch&) = delete;

  // Fetches `url` (a fetch under way is dropped); `done` gets the page's text when the
  // service answered with one, and is not called otherwise.
  void Start(const std::string& url, std::function<void(const std::string&)> done);
  // Drops a fetch under way.
  void Cancel();

 private:
  QNetworkAccessManager* network_ = nullptr;
  QPointer<QNetworkReply> reply_;
};

// The page's bytes as text: UTF-8 when `contentType`, else the page's meta tag, names it;
// else GBK.
std::string DecodePage(const std::string& bytes, const std::string& contentType);

}  // namespace adctl
