// The URL cache of the embedded web views, as the client walks it: a purge makes the next
// load of every matching address fetch fresh from its server, and a copy hands out the pages
// that the views loaded.
//
// Every page a view of this layer loads is kept as a copy in the cache folder with its address
// (the cache's entries); the browser engine's own HTTP cache is asked to revalidate every
// request whose address matches a purged text. Entries are used on the main thread; the
// request check runs on the engine's network thread and takes a lock.
#pragma once

#include <QWebEngineUrlRequestInterceptor>

#include <mutex>
#include <string>
#include <vector>

class QWebEngineProfile;

namespace web {

class UrlCache : public QWebEngineUrlRequestInterceptor {
 public:
  // Copies are kept in `folder` (created when missing).
  explicit UrlCache(std::string folder, QObject* parent = nullptr);

  // Keeps the page that a view loaded from `url`; a later load of the same address replaces
  // it.
  void Record(const std::string& url, const std::string& page);

  // Deletes every entry whose address, lower-cased, contains `text` lower-cased, and makes
  // the next requests of such addresses fetch fresh. True when the whole cache was walked.
  bool PurgeUrlCache(const std::string& text);

  // Copies the page of every entry whose address contains `text` (both lower-cased) into
  // `folder`, overwriting, under the last part of its address without the query (see
  // UrlFileName). Nothing for a text that is empty after trimming. True when the whole cache
  // was walked.
  bool CopyCachedEntries(const std::string& text, const std::string& folder);

  // The engine's request hook.
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  struct Entry {
    std::string url;
    std::string file;
  };
  std::string folder_;
  std::vector<Entry> entries_;
  int nextFile_ = 0;
  std::mutex purgedMutex_;
  std::vector<std::string> purged_;  // lower-cased texts
};

// The profile of the program's web views (one per process, owned by the application, so that
// it needs one): its storage in the user's private temporary folder, an HTTP cache in memory,
// and the URL cache above hooked in.
QWebEngineProfile* Profile();
UrlCache& Cache();

}  // namespace web
