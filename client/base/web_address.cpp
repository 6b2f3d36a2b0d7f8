#include "client/base/web_address.h"

#include <QUrl>

#include "client/base/outside_open.h"

namespace harrowen {

namespace {

QUrl WebUrl(const std::string& address) {
  const QUrl url(
      QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())).trimmed(),
      QUrl::StrictMode);
  if (!url.isValid()) return {};
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return {};
  if (url.host().isEmpty()) return {};
  return url;
}

}  // namespace

bool IsWebAddress(const std::string& address) { return WebUrl(address).isValid(); }

bool OpenWebAddress(const std::string& address) {
  const QUrl url = WebUrl(address);
  if (!url.isValid()) return false;
  OpenAddressOutside(url.toString(QUrl::FullyEncoded).toStdString());
  return true;
}

}  // namespace harrowen
