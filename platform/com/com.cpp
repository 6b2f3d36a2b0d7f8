/*
 * Resolves a class id or ProgID through the registry store's ClassesRoot hive to the library path
 * under InprocServer32, loads that library with dlopen, and asks its DllCreateInstance for the
 * object. The registration half writes and deletes the same keys: RegisterServer records the type
 * library and its interfaces first, then each class, and stops at the first failed write with the
 * matching SELFREG code. RegisterLibrary and UnregisterLibrary only load a library and call its
 * own entry point, which in turn calls RegisterServer or UnregisterServer. GUID texts are compared
 * after CanonicalGuid drops braces and spaces and upper-cases the rest.
 */
#include "platform/com/com.h"

#include <dlfcn.h>

#include <stdlib.h>

#include <algorithm>
#include <mutex>

#include "common/ascii_case.h"
#include "platform/win/registry.h"

namespace com {
namespace {

using win::Hive;
using win::Registry;

using CreateFn = Unknown* (*)(const char*);
using RegisterFn = int (*)();

// Strips only spaces and tabs at both ends, and an empty or all-blank text gives an empty string.
// For "  A.B.1\t", begin is 2 and end is 6, so the 5 characters "A.B.1" are kept.
std::string Trimmed(std::string_view text) {
  auto begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  auto end = text.find_last_not_of(" \t");
  return std::string(text.substr(begin, end - begin + 1));
}

// Drops every brace and space wherever it appears, not only at the ends, and upper-cases the rest,
// so "{ab-Cd}" becomes "AB-CD". Hyphens are kept, so a GUID written without hyphens does not match
// one written with them.
std::string CanonicalGuid(std::string_view guid) {
  std::string out;
  for (char c : guid) {
    if (c == '{' || c == '}' || c == ' ') continue;
    out.push_back(kxw::AsciiUpper(c));
  }
  return out;
}

// Loads a library once; keeps it loaded for the rest of the process, since objects and
// their code live there.
void* LoadLibrary(const std::string& path, std::string* error) {
  // RTLD_NOW resolves every symbol at load time, so a library with unresolved symbols fails here
  // rather than at a later call. RTLD_LOCAL keeps its symbols out of the global namespace, so
  // control libraries exporting the same entry names do not clash. Nothing here calls dlclose.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle && error) *error = dlerror();
  return handle;
}

// A failed load or a missing entry point answers -1, which looks the same as an entry point that
// itself answers -1. The load error text is discarded.
int CallRegistration(const std::string& libraryPath, const char* entry) {
  void* handle = LoadLibrary(libraryPath, nullptr);
  if (!handle) return -1;
  auto fn = reinterpret_cast<RegisterFn>(dlsym(handle, entry));
  return fn ? fn() : -1;
}

// The clsid is inserted exactly as given, without CanonicalGuid.
std::string ClassKey(const std::string& clsid) { return "CLSID\\" + clsid; }

}  // namespace

bool SameGuid(std::string_view a, std::string_view b) {
  return CanonicalGuid(a) == CanonicalGuid(b);
}

std::string ClassIdOfProgId(std::string_view progId) {
  // The ProgID is looked up through its own key's CLSID subkey. A missing key or value answers an
  // empty string, which CreateInstance treats as not registered.
  std::string key = Trimmed(progId) + "\\CLSID";
  return Registry::ReadText(Hive::ClassesRoot, key).value_or("");
}

Object CreateInstance(std::string_view clsidOrProgId, std::string* error) {
  std::string clsid = Trimmed(clsidOrProgId);
  // After trimming, any text that does not start with '{' is taken as a ProgID and replaced by the
  // class id it names. A class id written without braces therefore goes through the ProgID lookup
  // as well.
  if (clsid.empty() || clsid.front() != '{') clsid = ClassIdOfProgId(clsid);
  if (clsid.empty()) {
    if (error) *error = "class not registered: " + std::string(clsidOrProgId);
    return nullptr;
  }
  // The default value of this key holds the library path that RegisterServer recorded, and an
  // empty path counts as unregistered.
  auto library = Registry::ReadText(Hive::ClassesRoot, ClassKey(clsid) + "\\InprocServer32");
  if (!library || library->empty()) {
    if (error) *error = "class not registered: " + clsid;
    return nullptr;
  }
  // The function-local mutex serialises dlopen, the symbol lookup and the create call across
  // threads, so objects are created through this function one at a time.
  static std::mutex loadMutex;
  std::lock_guard lock(loadMutex);
  void* handle = LoadLibrary(*library, error);
  if (!handle) return nullptr;
  // The library receives the clsid text as found here: the trimmed argument, or the value read
  // from the ProgID's CLSID key.
  auto create = reinterpret_cast<CreateFn>(dlsym(handle, "DllCreateInstance"));
  if (!create) {
    if (error) *error = "no DllCreateInstance in " + *library;
    return nullptr;
  }
  // The returned Object owns the new object from here on. A null answer from the library becomes
  // an empty Object with an error text.
  Object object(create(clsid.c_str()));
  if (!object && error) *error = "class cannot be created: " + clsid;
  return object;
}

int RegisterLibrary(const std::string& libraryPath) {
  return CallRegistration(libraryPath, "DllRegisterServer");
}

int UnregisterLibrary(const std::string& libraryPath) {
  return CallRegistration(libraryPath, "DllUnregisterServer");
}

// The writes are chained with &&, so the first failed write skips all later ones and leaves what
// was already written in place. The control block and the ProgID block run only when every earlier
// write succeeded.
bool RegisterClass(const ClassInfo& info, const std::string& libraryPath) {
  const std::string key = ClassKey(info.clsid);
  bool ok = Registry::WriteText(Hive::ClassesRoot, key, "", info.typeName) &&
            Registry::WriteText(Hive::ClassesRoot, key + "\\InprocServer32", "", libraryPath) &&
            Registry::WriteText(Hive::ClassesRoot, key + "\\InprocServer32", "ThreadingModel",
                                info.threadingModel) &&
            Registry::WriteText(Hive::ClassesRoot, key + "\\MiscStatus", "",
                                std::to_string(info.miscStatus));
  if (ok && info.control) {
    ok = Registry::WriteText(Hive::ClassesRoot, key + "\\Control", "", "") &&
         Registry::WriteText(Hive::ClassesRoot, key + "\\MiscStatus\\1", "",
                             std::to_string(info.miscStatus)) &&
         Registry::WriteText(Hive::ClassesRoot, key + "\\ToolboxBitmap32", "",
                             libraryPath + ", " + info.toolboxBitmap);
    // Verbs are numbered by position: verbs {"Edit", "Properties"} become Verb\0 and Verb\1.
    for (std::size_t i = 0; ok && i < info.verbs.size(); ++i)
      ok = Registry::WriteText(Hive::ClassesRoot, key + "\\Verb\\" + std::to_string(i), "",
                               info.verbs[i]);
  }
  if (ok && !info.progId.empty()) {
    // The ProgID is linked in both directions. CLSID\{clsid}\ProgID names the ProgID, and
    // {ProgID}\CLSID names the class id that ClassIdOfProgId reads back.
    ok = Registry::WriteText(Hive::ClassesRoot, key + "\\ProgID", "", info.progId) &&
         Registry::WriteText(Hive::ClassesRoot, info.progId, "", info.typeName) &&
         Registry::WriteText(Hive::ClassesRoot, info.progId + "\\CLSID", "", info.clsid);
  }
  return ok;
}

bool UnregisterClass(const ClassInfo& info) {
  // The ProgID delete is always attempted, because DeleteKey is placed before the && with the
  // earlier result. The answer is false if either delete failed.
  bool ok = Registry::DeleteKey(Hive::ClassesRoot, ClassKey(info.clsid));
  if (!info.progId.empty()) ok = Registry::DeleteKey(Hive::ClassesRoot, info.progId) && ok;
  return ok;
}

bool RegisterTypeLib(const TypeLibInfo& info, const std::string& libraryPath) {
  // The version text becomes part of the key. For example, libid {L} with version "1.0" gives
  // TypeLib\{L}\1.0, with the path under TypeLib\{L}\1.0\0\win32.
  const std::string key = "TypeLib\\" + info.libid + "\\" + info.version;
  bool ok = Registry::WriteText(Hive::ClassesRoot, key, "", info.helpString) &&
            Registry::WriteText(Hive::ClassesRoot, key + "\\0\\win32", "", libraryPath);
  for (const auto& itf : info.interfaces) {
    if (!ok) break;
    const std::string itfKey = "Interface\\" + itf.iid;
    ok = Registry::WriteText(Hive::ClassesRoot, itfKey, "", itf.name) &&
         Registry::WriteText(Hive::ClassesRoot, itfKey + "\\TypeLib", "", info.libid) &&
         Registry::WriteText(Hive::ClassesRoot, itfKey + "\\TypeLib", "Version", info.version);
    if (ok && !itf.helpString.empty()) {
      ok = Registry::WriteText(Hive::ClassesRoot, itfKey, "HelpString", itf.helpString);
    }
  }
  return ok;
}

bool UnregisterTypeLib(const TypeLibInfo& info) {
  // Deleting the whole TypeLib\{libid} key removes every version under it, not only info.version.
  bool ok = Registry::DeleteKey(Hive::ClassesRoot, "TypeLib\\" + info.libid);
  for (const auto& itf : info.interfaces) {
    // Each interface key is deleted even after an earlier delete has failed.
    ok = Registry::DeleteKey(Hive::ClassesRoot, "Interface\\" + itf.iid) && ok;
  }
  return ok;
}

int RegisterServer(const void* moduleAddress, const TypeLibInfo& typeLib,
                   const std::vector<ClassInfo>& classes) {
  // The path is found from an address inside the library itself, so it names the file actually
  // loaded rather than the name regsvr was given.
  const std::string path = ModulePath(moduleAddress);
  if (path.empty() || !RegisterTypeLib(typeLib, path)) return SELFREG_E_TYPELIB;
  // Classes are registered in order, and the first failure returns at once, leaving the earlier
  // classes registered.
  for (const auto& info : classes) {
    if (!RegisterClass(info, path)) return SELFREG_E_CLASS;
  }
  return S_OK;
}

int UnregisterServer(const TypeLibInfo& typeLib, const std::vector<ClassInfo>& classes) {
  if (!UnregisterTypeLib(typeLib)) return SELFREG_E_TYPELIB;
  for (const auto& info : classes) {
    if (!UnregisterClass(info)) return SELFREG_E_CLASS;
  }
  return S_OK;
}

std::string ModulePath(const void* address) {
  Dl_info info{};
  // An address that no loaded object covers, or one whose object has no file name, answers an
  // empty path. RegisterServer reports that as SELFREG_E_TYPELIB.
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  char resolved[4096];
  // realpath resolves symlinks and relative parts so the registry records an absolute path. When
  // realpath fails, the name dladdr reported is used unchanged.
  if (realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}

}  // namespace com
