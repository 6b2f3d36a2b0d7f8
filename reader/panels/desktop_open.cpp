#include "reader/panels/desktop_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace pagrin {
namespace {

DesktopOpener& TestOpener() {
  static DesktopOpener opener;
  return opener;
}

bool OpenUrl(const QUrl& url) {
  if (const DesktopOpener& opener = TestOpener()) return opener(url);
  return QDesktopServices::openUrl(url);
}

QUrl WebUrl(const std::string& address) {
  const QUrl url(QString::fromStdString(address).trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      url.host().isEmpty())
    return {};
  return url;
}

}  // namespace

bool IsWebAddress(const std::string& address) { return !WebUrl(address).isEmpty(); }

bool OpenWebAddress(const std::string& address) {
  const QUrl url = WebUrl(address);
  return !url.isEmpty() && OpenUrl(url);
}

bool OpenLocalFile(const std::string& path) {
  const QFileInfo file(QString::fromStdString(path));
  if (path.empty() || !file.isFile()) return false;
  return OpenUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

void SetDesktopOpenerForTests(DesktopOpener opener) { TestOpener() = std::move(opener); }

}  // namespace pagrin
