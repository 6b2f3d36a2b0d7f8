#include "client/base/web_address.h"

#include <QUrl>

#include "client/base/base_log.h"
#include "client/base/outside_open.h"

namespace harrowen {

namespace {

// The address as the desktop is handed it: an http or https address with a host, of at most
// kMaxWebAddressBytes; else empty, with why in `refusal`.
std::string WebAddress(const std::string& address, const char** refusal = nullptr) {
  const QUrl url(
      QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())).trimmed(),
      QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      url.host().isEmpty()) {
    if (refusal) *refusal = "not an http or https address with a host";
    return {};
  }
  std::string encoded = url.toString(QUrl::FullyEncoded).toStdString();
  if (encoded.size() > kMaxWebAddressBytes) {
    if (refusal) *refusal = "too long";
    return {};
  }
  return encoded;
}

// The start of an address for the trace, which never carries a whole page.
std::string TraceStart(const std::string& address) {
  constexpr std::size_t kTraced = 200;
  return address.size() <= kTraced ? address : address.substr(0, kTraced) + "...";
}

}  // namespace

bool IsWebAddress(const std::string& address) { return !WebAddress(address).empty(); }

bool OpenWebAddress(const std::string& address) {
  const char* refusal = "";
  const std::string url = WebAddress(address, &refusal);
  if (url.empty()) {
    qCDebug(lcBase, "a web address of %zu bytes was not opened (%s): %s", address.size(), refusal,
            TraceStart(address).c_str());
    return false;
  }
  OpenAddressOutside(url);
  return true;
}

}  // namespace harrowen
