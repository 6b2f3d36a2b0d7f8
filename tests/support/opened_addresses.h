// Stands in for the desktop's browser in a test: while it lives, every address the program
// asks the desktop to open (QDesktopServices::openUrl) is recorded instead, by scheme.
#pragma once

#include <QObject>
#include <QUrl>

#include <string>
#include <vector>

namespace kxw::test {

class OpenedAddresses : public QObject {
  Q_OBJECT

 public:
  OpenedAddresses();
  ~OpenedAddresses() override;

  std::vector<std::string> opened;

 public slots:
  void Open(const QUrl& url);
};

}  // namespace kxw::test
