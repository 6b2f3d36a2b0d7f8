// The events of an embedded browser as the portal reads them: a page that arrived (document
// complete) and a navigation that failed (a network error, an error status of the service, or
// a load that ended without a page: answered as a download or with no content). The browser's
// own error pages raise neither. Main thread only.
#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace web {
class WebView;
}

namespace harrowen {

struct PageText {
  std::string title, bodyHtml, bodyText;
};

// The cause handed over for a load that ended without a page.
inline constexpr char kNoPageCause[] = "the load ended without a page";

// The browser's own error text: a page holding it counts as failed.
inline constexpr char kBrowserErrorText[] = "请尝试以下操作";

// Connects the two handlers to the view's page; `context` bounds the connection. A failed
// navigation hands over its address and cause ("HTTP status 500", or the browser's error).
void OnBrowserEvents(
    web::WebView& view, QObject* context,
    std::function<void(const std::string& url)> documentComplete,
    std::function<void(const std::string& url, const std::string& cause)> navigateError);
// The same for a handler that needs neither.
void OnBrowserEvents(web::WebView& view, QObject* context,
                     std::function<void(const std::string& url)> documentComplete,
                     std::function<void()> navigateError);

// Reads the document's title and its body's outer HTML and text, and hands them over when
// they arrive; nothing when the document could not be read. Not called when the view is gone
// by then.
void ReadPageText(web::WebView& view, std::function<void(const std::optional<PageText>&)> done);

}  // namespace harrowen
