#include "tests/support/opened_addresses.h"

#include <QDesktopServices>

namespace kxw::test {
namespace {

// Every scheme a hostile address might try, so that none of them reaches the real desktop.
constexpr const char* kSchemes[] = {"http", "https", "file", "ftp", "javascript", "mailto", "data"};

}  // namespace

OpenedAddresses::OpenedAddresses() {
  for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(scheme, this, "Open");
}

OpenedAddresses::~OpenedAddresses() {
  for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
}

void OpenedAddresses::Open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }

}  // namespace kxw::test
