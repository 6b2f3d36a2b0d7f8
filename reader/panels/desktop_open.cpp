/*
 * Opens web addresses and local files with the desktop's programs. An address is accepted only as
 * a valid http or https URL with a host. A file is accepted only when it exists as a regular file.
 * A test opener, once set, replaces the desktop entirely. Otherwise the user is warned when no
 * program is registered or when opening fails later.
 */
#include "reader/panels/desktop_open.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

#include "platform/win/desktop_open.h"
#include "platform/win/message_box.h"
#include "reader/texts/reader_texts.h"

namespace pagrin {
namespace {

// Holds nothing until SetDesktopOpenerForTests sets it. A set opener handles every later OpenUrl
// call.
DesktopOpener& TestOpener() {
  static DesktopOpener opener;
  return opener;
}

// The desktop's openers, one after the other (platform/win/desktop_open.h); when none opened it,
// the user is told.
bool OpenUrl(const QUrl& url) {
  if (const DesktopOpener& opener = TestOpener()) return opener(url);
  const bool local = url.isLocalFile();
  const std::string target = (local ? url.toLocalFile() : url.toString()).toStdString();
  const std::string untold =
      local ? kNoProgramForFile + QFileInfo(url.toLocalFile()).fileName().toStdString()
            : kNoBrowserForAddress + target;
  // With no registered opener, the warning is shown at once and nothing is tried.
  if (win::DesktopOpeners(target,
                          local ? win::DesktopTarget::kFile : win::DesktopTarget::kWebAddress)
          .empty()) {
    win::ShowMessage({kAppTitle, untold, win::MessageButtons::kOk, win::MessageIcon::kWarning});
    return false;
  }
  // Opening finishes asynchronously, so true means only that it started. A later failure shows the
  // same warning from the callback.
  win::OpenOnDesktop(target, local ? win::DesktopTarget::kFile : win::DesktopTarget::kWebAddress,
                     QCoreApplication::instance(), [untold](bool opened) {
                       if (!opened)
                         win::ShowMessage({kAppTitle, untold, win::MessageButtons::kOk,
                                           win::MessageIcon::kWarning});
                     });
  return true;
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
  // Empty paths, directories and missing files are refused silently, with no message shown.
  if (path.empty() || !file.isFile()) return false;
  return OpenUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

void SetDesktopOpenerForTests(DesktopOpener opener) { TestOpener() = std::move(opener); }

}  // namespace pagrin
