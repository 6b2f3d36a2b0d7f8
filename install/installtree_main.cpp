// installtree: prepares an installed tree for use: records its place in the registry store
// under SOFTWARE\KXWSoft, where the client and the browser-road control look for it, and
// registers the document pack type (".KXW", opened by Reader/Pagrin) in the registry store's
// file-type table and with the desktop, and writes the sample issue into MyData (the Listrel
// control must be registered first). Running it again changes nothing.
//   installtree INSTALL_DIR
#include <stdlib.h>

#include <cstdio>
#include <string>

#include <QGuiApplication>

#include "client/base/service_addresses.h"
#include "fetchwell/install_files.h"
#include "install/client_databases.h"
#include "install/reader_panels.h"
#include "install/sample_pack.h"
#include "platform/win/file_types.h"
#include "platform/win/registry.h"
#include "reader/app/pack_file_type.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: installtree INSTALL_DIR\n");
    return 2;
  }
  char resolved[4096];
  if (!realpath(argv[1], resolved)) {
    std::fprintf(stderr, "installtree: no such folder: %s\n", argv[1]);
    return 1;
  }
  const std::string root = resolved;
  if (!win::Registry::WriteText(win::Hive::LocalMachine, "SOFTWARE\\KXWSoft", "", root)) {
    std::fprintf(stderr, "installtree: cannot write the registry store %s\n",
                 win::Registry::FilePath().c_str());
    return 1;
  }
  const win::FileType pack = pagrin::PackFileType(root + "/Reader/Pagrin");
  if (!win::RegisterFileTypeInTable(pack)) {
    std::fprintf(stderr, "installtree: cannot register the file type %s\n", pack.extension.c_str());
    return 1;
  }
  if (!win::RegisterFileTypeWithDesktop(pack))
    std::fprintf(stderr, "installtree: the desktop does not know %s files\n",
                 pack.extension.c_str());

  if (const std::string error = install::WriteReaderPanelFiles(root + "/Reader"); !error.empty()) {
    std::fprintf(stderr, "installtree: no reader panels: %s\n", error.c_str());
    return 1;
  }

  // The sample pages are drawn off screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  if (const std::string error = install::WriteSamplePack(root + "/MyData"); !error.empty()) {
    std::fprintf(stderr, "installtree: no sample issue: %s\n", error.c_str());
    return 1;
  }
  if (const std::string error = install::PrepareClient(root); !error.empty()) {
    std::fprintf(stderr, "installtree: the client is not ready: %s\n", error.c_str());
    return 1;
  }
  // The control's service addresses: on the service's placeholder host, or on the host of
  // the service the tree is installed for.
  const char* service = std::getenv("KXW_SERVICE_URL");
  std::string serviceHost = service ? service : "";
  if (const auto scheme = serviceHost.find("://"); scheme != std::string::npos)
    serviceHost = serviceHost.substr(scheme + 3);
  while (!serviceHost.empty() && serviceHost.back() == '/') serviceHost.pop_back();
  if (serviceHost.empty()) serviceHost = harrowen::kPlaceholderPageHost;
  if (const std::string error = fetchwell::WriteInstallFiles(root, serviceHost); !error.empty()) {
    std::fprintf(stderr, "installtree: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
