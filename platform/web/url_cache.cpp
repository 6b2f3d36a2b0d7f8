/*
 * Keeps the pages that the web views loaded as numbered files in a folder, keyed by address. It
 * also hooks the engine's requests so that any address matching a purged text is sent with
 * no-cache headers. Record stores or overwrites a page. PurgeUrlCache drops matching entries and
 * their files, then adds the text to the purged list, which interceptRequest reads under the mutex
 * from the network thread. CopyCachedEntries copies matching files out. Instance builds the
 * profile and the cache once, on first use, and sets the cache as the profile's request
 * interceptor.
 */
#include "platform/web/url_cache.h"

#include <QCoreApplication>
#include <QWebEngineProfile>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/ascii_case.h"
#include "common/text_ops.h"
#include "platform/win/user_paths.h"

namespace web {
namespace {

namespace fs = std::filesystem;

// Strips spaces, tabs, CR and LF from both ends, so "  a " gives "a"; an all-blank text gives an
// empty string.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

UrlCache::UrlCache(std::string folder, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), folder_(std::move(folder)) {
  // A folder that cannot be made is ignored here; the later writes into it then fail without a
  // report.
  std::error_code ignored;
  fs::create_directories(folder_, ignored);
}

void UrlCache::Record(const std::string& url, const std::string& page) {
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& entry) { return entry.url == url; });
  // Each new address takes the next number as its file name, so the first two addresses get 0.htm
  // and 1.htm; a second Record of a known address rewrites the same file.
  if (found == entries_.end())
    found = entries_.insert(entries_.end(),
                            {url, folder_ + "/" + std::to_string(nextFile_++) + ".htm"});
  std::ofstream(found->file, std::ios::binary | std::ios::trunc) << page;
}

bool UrlCache::PurgeUrlCache(const std::string& text) {
  const std::string wanted = kxw::ToAsciiLower(text);
  std::erase_if(entries_, [&](const Entry& entry) {
    if (kxw::ToAsciiLower(entry.url).find(wanted) == std::string::npos) return false;
    std::error_code ignored;
    fs::remove(entry.file, ignored);
    return true;
  });
  // The purged list is shared with interceptRequest on the engine's network thread, hence the
  // lock; a text already listed is not added twice.
  std::lock_guard lock(purgedMutex_);
  if (std::find(purged_.begin(), purged_.end(), wanted) == purged_.end()) purged_.push_back(wanted);
  return true;
}

bool UrlCache::CopyCachedEntries(const std::string& text, const std::string& folder) {
  const std::string wanted = kxw::ToAsciiLower(text);
  if (Trimmed(text).empty()) return true;
  for (const Entry& entry : entries_) {
    // Entries with no file name are skipped, and copy errors are ignored, so the result stays true
    // even when a copy fails.
    if (entry.file.empty() || kxw::ToAsciiLower(entry.url).find(wanted) == std::string::npos)
      continue;
    std::error_code ignored;
    fs::copy_file(entry.file, fs::path(folder) / kxw::UrlFileName(entry.url),
                  fs::copy_options::overwrite_existing, ignored);
  }
  return true;
}

void UrlCache::interceptRequest(QWebEngineUrlRequestInfo& info) {
  // Lower-cased to compare with the lower-cased purged texts; the first text found adds both
  // no-cache headers and ends the scan.
  const std::string url = kxw::ToAsciiLower(info.requestUrl().toString().toStdString());
  std::lock_guard lock(purgedMutex_);
  for (const std::string& text : purged_)
    if (url.find(text) != std::string::npos) {
      info.setHttpHeader("Cache-Control", "no-cache");
      info.setHttpHeader("Pragma", "no-cache");
      return;
    }
}

namespace {

// The profile and the cache live as long as the application, which owns them.
struct Shared {
  QWebEngineProfile* profile = nullptr;
  UrlCache* cache = nullptr;
};

Shared& Instance() {
  // Runs once, on the first call of Profile or Cache; the profile is parented to the application
  // instance that exists at that moment.
  static Shared shared = [] {
    Shared made;
    const QString storage = QString::fromStdString(win::TempDir() + "/web");
    made.profile = new QWebEngineProfile(QStringLiteral("kxw"), QCoreApplication::instance());
    made.profile->setPersistentStoragePath(storage);
    made.profile->setCachePath(storage + QStringLiteral("/cache"));
    // The engine's HTTP cache is held in memory only, so nothing of it outlives the process.
    made.profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    // The cache is a child of the profile, so it is deleted with it.
    made.cache = new UrlCache(win::TempDir() + "/web/pages", made.profile);
    made.profile->setUrlRequestInterceptor(made.cache);
    return made;
  }();
  return shared;
}

}  // namespace

QWebEngineProfile* Profile() { return Instance().profile; }

UrlCache& Cache() { return *Instance().cache; }

}  // namespace web
