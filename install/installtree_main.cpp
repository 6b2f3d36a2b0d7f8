// installtree: prepares an installed tree for use: records its place in the registry store
// under SOFTWARE\KXWSoft, where the client and the browser-road control look for it.
//   installtree INSTALL_DIR
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "platform/win/registry.h"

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
  if (!win::Registry::WriteText(win::Hive::LocalMachine, "SOFTWARE\\KXWSoft", "", resolved)) {
    std::fprintf(stderr, "installtree: cannot write the registry store %s\n",
                 win::Registry::FilePath().c_str());
    return 1;
  }
  return 0;
}
