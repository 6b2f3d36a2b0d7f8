/*
 * Serves the page analysis and link sharing. An analysis POST is decoded from GBK and its record
 * is split into an address and a page text. The page at that address is fetched only when every
 * hop stays on this machine. Its anchors and the addresses written in the text are merged into one
 * list with each address once, and the list goes back as a GBK page. Relative links pass through
 * Resolve, which uses Origin and WithoutDotSegments. Anchors are read with HrefOf and ShownText.
 * Shared records go to one SharedRecords object held by both the sharing and the listing handlers.
 */
#include "service/page_analysis_routes.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>

#include "common/ascii_case.h"
#include "common/codepage.h"
#include "common/text_ops.h"
#include "platform/http/http_client.h"
#include "service/bounded_log.h"

namespace kxw::service {
namespace {

// Splits the posted record into prefix, head and body; parts[0] is whatever comes before the first
// frame.
constexpr char kFrame[] = "*Q#Z#R*";
// Counts redirects beyond the first request, so a fetch makes at most 11 requests.
constexpr int kMaxPageRedirects = 10;

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
  // again and the loop ends.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The text is converted to GBK, and the reply labels it gb2312.
HttpReply Gbk(const std::string& text, const char* type) {
  return HttpReply{200, kxw::ToGbk(text), std::string(type) + "; charset=gb2312"};
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// Tags removed, the common entities decoded and blanks folded to one, as a browser shows it.
std::string ShownText(const std::string& html) {
  std::string text;
  bool inTag = false;
  for (char c : html) {
    // The '<' and everything up to and including the matching '>' are skipped: '>' is tested only
    // after the byte has been dropped.
    if (c == '<') inTag = true;
    if (!inTag) text += IsBlank(c) ? ' ' : c;
    if (c == '>') inTag = false;
  }
  // "&amp;" is decoded last, so "&amp;lt;" becomes "&lt;" and not "<".
  for (const auto& [entity, plain] : {std::pair{"&nbsp;", " "},
                                      {"&lt;", "<"},
                                      {"&gt;", ">"},
                                      {"&quot;", "\""},
                                      {"&#39;", "'"},
                                      {"&amp;", "&"}})
    text = ReplaceAll(text, entity, plain);
  std::string folded;
  // Drops leading spaces and each space that follows another. The loop below removes a trailing
  // one, so "  a \n b " gives "a b".
  for (char c : text)
    if (!(c == ' ' && (folded.empty() || folded.back() == ' '))) folded += c;
  while (!folded.empty() && folded.back() == ' ') folded.pop_back();
  return folded;
}

// "scheme://host" of an address, and the address up to its last "/" (without the query).
std::string Origin(const std::string& url) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  return url.substr(0, url.find('/', scheme + 3));
}

// The path of an address with its "." and ".." segments resolved.
std::string WithoutDotSegments(const std::string& url) {
  const std::string origin = Origin(url);
  // The path ends at the first '?' or '#' after the origin; the query and fragment are added back
  // unchanged at the end.
  const auto queryAt = url.find_first_of("?#", origin.size());
  const std::string path = url.substr(origin.size(), queryAt - origin.size());
  std::vector<std::string> kept;
  const auto segments = kxw::SplitText(path, "/");
  // Segment 0 is what precedes the path's leading '/', so it is skipped. Example: "/a/b/../c"
  // keeps a and c and gives origin + "/a/c".
  for (std::size_t i = 1; i < segments.size(); ++i) {
    const bool last = i + 1 == segments.size();
    if (segments[i] == "..") {
      if (!kept.empty()) kept.pop_back();
      // A trailing ".." or "." leaves the path ending in '/': "/a/b/.." gives "/a/".
      if (last) kept.emplace_back();
    } else if (segments[i] == ".") {
      if (last) kept.emplace_back();
    } else {
      kept.push_back(segments[i]);
    }
  }
  std::string resolved = origin;
  for (const std::string& segment : kept) resolved += "/" + segment;
  // A path that resolves to nothing, or an address with no path, becomes the root "/".
  if (kept.empty()) resolved += "/";
  return resolved + (queryAt == std::string::npos ? std::string() : url.substr(queryAt));
}

std::string Resolve(const std::string& base, const std::string& href) {
  if (href.find("://") != std::string::npos) return href;
  const auto scheme = base.find("://");
  if (scheme == std::string::npos) return href;
  // A scheme-relative "//host/x" takes the base's scheme and ':'.
  if (href.rfind("//", 0) == 0) return base.substr(0, scheme + 1) + href;
  if (!href.empty() && href.front() == '/') return WithoutDotSegments(Origin(base) + href);
  std::string folder = base.substr(0, base.find_first_of("?#"));
  const auto slash = folder.rfind('/');
  // A '/' found inside "://" means the base has no path, so "/" is appended instead of cutting.
  folder =
      slash == std::string::npos || slash < scheme + 3 ? folder + "/" : folder.substr(0, slash + 1);
  return WithoutDotSegments(folder + href);
}

// The value of the href attribute of a start tag's text, or nothing.
bool HrefOf(const std::string& tag, std::string& href) {
  // Matches in `lower` index into `tag`, so lowering must keep the length.
  const std::string lower = kxw::ToAsciiLower(tag);
  for (std::size_t at = lower.find("href"); at != std::string::npos;
       at = lower.find("href", at + 4)) {
    // "href" must follow a blank, so names such as "data-href" are passed over.
    if (at == 0 || !IsBlank(lower[at - 1])) continue;
    std::size_t i = at + 4;
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    // An attribute named href with no '=' is skipped, and the search goes on to the next one.
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    if (i >= tag.size()) return false;
    if (tag[i] == '"' || tag[i] == '\'') {
      // An unclosed quote takes the rest of the tag text as the value.
      const auto end = tag.find(tag[i], i + 1);
      href = tag.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
    } else {
      // An unquoted value ends at the first blank or '>'.
      const auto end = std::find_if(tag.begin() + static_cast<std::ptrdiff_t>(i), tag.end(),
                                    [](char c) { return IsBlank(c) || c == '>'; });
      href = std::string(tag.begin() + static_cast<std::ptrdiff_t>(i), end);
    }
    // Only "&amp;" is decoded, so query separators written as entities work as '&'.
    href = ReplaceAll(href, "&amp;", "&");
    return true;
  }
  return false;
}

// Web addresses written in a text.
std::vector<std::string> AddressesIn(const std::string& text) {
  std::vector<std::string> found;
  const std::string lower = kxw::ToAsciiLower(text);
  for (std::size_t at = lower.find("http"); at != std::string::npos;
       at = lower.find("http", at + 4)) {
    // "http" inside other words is skipped unless "://" follows the scheme.
    if (lower.compare(at, 7, "http://") != 0 && lower.compare(at, 8, "https://") != 0) continue;
    std::size_t end = at;
    while (end < text.size() && static_cast<unsigned char>(text[end]) > ' ' &&
           static_cast<unsigned char>(text[end]) < 0x80 && text[end] != '"' && text[end] != '\'' &&
           text[end] != '<' && text[end] != '>')
      ++end;
    found.push_back(text.substr(at, end - at));
    // The search resumes at the address's end; because find skips 4, the next search starts at
    // `end`.
    at = end > at + 4 ? end - 4 : at;
  }
  return found;
}

// The page at `url` as UTF-8, when it and every address it redirects to are on this machine
// and it answers; `url` becomes the address of the page that answered.
std::string FetchPage(std::string& url) {
  // Redirects are followed by hand so that each target can be checked with IsOnThisMachine before
  // it is requested.
  http::Client client;
  client.SetTimeouts(std::chrono::seconds(3), std::chrono::seconds(10));
  client.SetFollowRedirects(false);
  http::Response response;
  std::string next = url;
  for (int hops = 0; hops <= kMaxPageRedirects && !next.empty(); ++hops) {
    if (!IsOnThisMachine(next)) return {};
    // `url` ends up as the last address requested, which lets relative links resolve against the
    // page that answered.
    url = next;
    response = client.Get(url);
    next = response.redirectUrl;
  }
  // A chain still redirecting after the last allowed hop counts as failure, just like a non-OK
  // reply.
  if (!next.empty() || !response.Ok()) return {};
  // The charset is looked for in the Content-Type and in the first 2048 bytes of the body;
  // otherwise the page is taken as GBK.
  const std::string lower = kxw::ToAsciiLower(response.body.substr(0, 2048));
  const bool utf8 = kxw::ToAsciiLower(response.contentType).find("utf-8") != std::string::npos ||
                    lower.find("charset=utf-8") != std::string::npos ||
                    lower.find("charset=\"utf-8\"") != std::string::npos;
  return utf8 ? response.body : kxw::FromGbk(response.body);
}

// An entry must not hold the reply's separators.
std::string EntryPart(std::string text) {
  // Full-width forms keep the text readable while removing the ASCII ';' and '#' that end and
  // split entries.
  text = ReplaceAll(text, ";", "；");
  return ReplaceAll(text, "#", "＃");
}

std::string AnalysisReply(const std::string& record) {
  const auto parts = kxw::SplitText(record, kFrame);
  // The head is address "#*#" site root "#*#" title; only the address is used.
  const auto head = kxw::SplitText(parts.size() > 1 ? parts[1] : std::string(), "#*#");
  std::string pageUrl = head.empty() ? std::string() : head[0];
  const std::string pageText = parts.size() > 2 ? parts[2] : std::string();

  // When the fetch fails, the html is empty, so the links come only from the page's text.
  const std::string html = FetchPage(pageUrl);
  std::vector<FoundLink> links = FindPageLinks(pageUrl, html);
  // The list is checked as it grows, so an address written twice in the text is added once.
  // Addresses from the text carry no link text.
  for (const std::string& address : AddressesIn(pageText))
    if (std::none_of(links.begin(), links.end(),
                     [&](const FoundLink& link) { return link.url == address; }))
      links.push_back({address, ""});
  std::string entries;
  for (const FoundLink& link : links)
    entries += ReplaceAll(link.url, ";", "%3B") + "##" + EntryPart(link.text) + ";";
  return "<html><head><title>网络蜘蛛分析结果</title></head><body>分析结果#**#" + entries +
         "#**#</body></html>";
}

// The latest shared records (GBK), within kMaxSharedRecords and kMaxSharedBytes.
class SharedRecords {
 public:
  // Both handlers share one object, and the mutex orders Keep against Text.
  void Keep(std::string record) {
    std::lock_guard lock(mutex_);
    const std::size_t bytes = record.size();
    records_.Add(std::move(record), bytes);
  }
  // Joins the kept records in BoundedLog's ForEach order, each ending in CR LF.
  std::string Text() const {
    std::lock_guard lock(mutex_);
    std::string text;
    records_.ForEach([&](const std::string& record) { text += record + "\r\n"; });
    return text;
  }

 private:
  mutable std::mutex mutex_;
  BoundedLog<std::string> records_{kMaxSharedRecords, kMaxSharedBytes};
};

// The curl URL handle's part as text, empty when it has none.
std::string UrlPart(CURLU* url, CURLUPart part) {
  // curl_url_get allocates the text, so it is copied and released with curl_free.
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || !text) return {};
  std::string value = text;
  curl_free(text);
  return value;
}

}  // namespace

bool IsOnThisMachine(const std::string& url) {
  // The unique_ptr frees the handle on each return path.
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return false;
  // The host and scheme are those libcurl's parser splits out, lower-cased. Only plain http
  // passes, so https to localhost is refused.
  const std::string host = kxw::ToAsciiLower(UrlPart(parsed.get(), CURLUPART_HOST));
  return kxw::ToAsciiLower(UrlPart(parsed.get(), CURLUPART_SCHEME)) == "http" &&
         (host == "127.0.0.1" || host == "localhost");
}

std::vector<FoundLink> FindPageLinks(const std::string& pageUrl, const std::string& html) {
  std::vector<FoundLink> links;
  std::set<std::string> seen;
  const std::string lower = kxw::ToAsciiLower(html);
  // A match must be followed by a blank or '>', so tags such as "<abbr" are not taken as anchors.
  for (std::size_t at = lower.find("<a"); at != std::string::npos; at = lower.find("<a", at + 2)) {
    if (at + 2 >= lower.size() || !(IsBlank(lower[at + 2]) || lower[at + 2] == '>')) continue;
    const auto tagEnd = html.find('>', at);
    // With no '>' left, no later tag can close either, so the scan stops.
    if (tagEnd == std::string::npos) break;
    std::string href;
    // Fragment-only, empty and "javascript:" hrefs are dropped.
    if (!HrefOf(html.substr(at + 2, tagEnd - at - 2), href) || href.empty() ||
        href.front() == '#' || kxw::ToAsciiLower(href).rfind("javascript:", 0) == 0)
      continue;
    const auto close = lower.find("</a", tagEnd);
    // The text runs to the next "</a" in any case; with no closing tag it is empty.
    const std::string text =
        ShownText(html.substr(tagEnd + 1, close == std::string::npos ? 0 : close - tagEnd - 1));
    const std::string url = Resolve(pageUrl, href);
    // Links are unique by resolved address, and the first anchor's text is the one kept.
    if (seen.insert(url).second) links.push_back({url, text});
  }
  return links;
}

void RegisterPageAnalysisRoutes(HttpServer& server) {
  server.AddHandler(kPageAnalysisPath, [](const HttpRequest& request) {
    if (request.method != "POST") return HttpReply{405, "POST only\n", "text/plain"};
    // The record arrives in GBK, is worked on as UTF-8 and is sent back in GBK.
    return Gbk(AnalysisReply(kxw::FromGbk(request.body)), "text/html");
  });
  // The shared_ptr is captured by both handlers below, so the records outlive this function.
  auto shared = std::make_shared<SharedRecords>();
  server.AddHandler(kLinkSharingPath, [shared](const HttpRequest& request) {
    if (request.method != "POST") return HttpReply{405, "POST only\n", "text/plain"};
    shared->Keep(request.body);
    return Gbk("OK", "text/plain");
  });
  server.AddHandler(kSharedRecordsPath, [shared](const HttpRequest&) {
    // Records are returned as the bytes that were posted, which the header gives as GBK.
    return HttpReply{200, shared->Text(), "text/plain; charset=gb2312"};
  });
}

}  // namespace kxw::service
