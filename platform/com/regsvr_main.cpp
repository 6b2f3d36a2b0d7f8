// regsvr: registers control libraries in the class registry, or with -u removes them.
//   regsvr [-u] LIBRARY...
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/com.h"

int main(int argc, char** argv) {
  bool unregister = false;
  int failures = 0;
  int libraries = 0;
  for (int i = 1; i < argc; ++i) {
    // A -u applies only to the libraries that follow it, since every earlier argument has already
    // been registered.
    if (std::strcmp(argv[i], "-u") == 0) {
      unregister = true;
      continue;
    }
    ++libraries;
    char resolved[4096];
    // The path is made absolute when realpath succeeds, and is passed as typed otherwise.
    std::string path = realpath(argv[i], resolved) ? resolved : argv[i];
    int rc = unregister ? com::UnregisterLibrary(path) : com::RegisterLibrary(path);
    if (rc != com::S_OK) {
      std::fprintf(stderr, "regsvr: %s of %s failed (%d)\n",
                   unregister ? "DllUnregisterServer" : "DllRegisterServer", path.c_str(), rc);
      ++failures;
    }
  }
  // With no library argument at all (no arguments, or only -u), usage goes to stderr with status
  // 2. Otherwise status 1 means at least one library failed.
  if (libraries == 0) {
    std::fprintf(stderr, "usage: regsvr [-u] LIBRARY...\n");
    return 2;
  }
  return failures == 0 ? 0 : 1;
}
