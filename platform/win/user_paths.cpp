#include "platform/win/user_paths.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {
namespace {

std::string Env(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Creates the folder (and missing parents) with mode 0700. Gives the folder when it is
// a folder of this user that no one else may enter, and no link, else "".
std::string PrivateFolder(const std::string& wanted) {
  const std::string path = WithoutTrailingSlash(wanted);
  if (path.empty()) return "";
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);  // an existing parent is left as it is
  }
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return "";
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  if (st.st_uid != geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) return "";
  return path;
}

// The private folder at `wanted`; when `wanted` is a folder that others may enter too (a
// shared temporary folder such as /tmp, or one made with the default mode 0755), a private
// folder of this user inside it. "" when neither can be had.
std::string PrivateFolderAtOrIn(const std::string& wanted) {
  if (std::string dir = PrivateFolder(wanted); !dir.empty()) return dir;
  const std::string path = WithoutTrailingSlash(wanted);
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  return PrivateFolder(path + "/kxw-" + std::to_string(geteuid()));
}

}  // namespace

std::string RuntimeDirPath() {
  if (std::string dir = Env("KXW_RUNTIME_DIR"); !dir.empty()) return WithoutTrailingSlash(dir);
  if (std::string dir = Env("XDG_RUNTIME_DIR"); !dir.empty()) return dir + "/kxw";
  std::string temp = Env("TMPDIR");
  if (temp.empty()) temp = "/tmp";
  return WithoutTrailingSlash(temp) + "/kxw-" + std::to_string(geteuid());
}

std::string RuntimeDir() { return PrivateFolder(RuntimeDirPath()); }

std::string TempDir() {
  if (std::string dir = Env("KXW_TEMP_DIR"); !dir.empty()) return PrivateFolderAtOrIn(dir);
  const std::string runtime = RuntimeDir();
  return runtime.empty() ? "" : PrivateFolder(runtime + "/temp");
}

std::string InstallDirOverride() { return WithoutTrailingSlash(Env("KXW_INSTALL_DIR")); }

std::string ProgramPath() {
  std::string exe(256, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
    if (n < 0) return "";
    if (static_cast<std::size_t>(n) < exe.size()) {
      exe.resize(static_cast<std::size_t>(n));
      return exe;
    }
    exe.resize(exe.size() * 2);
  }
}

std::string ProgramDir() {
  const std::string exe = ProgramPath();
  const std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : exe.substr(0, slash);
}

}  // namespace win
