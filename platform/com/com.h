// Controls: objects served by shared libraries, found through a class registry kept in the
// registry store, and created by class id or ProgID.
//
// A control library exports three C functions (see COM_EXPORT below):
//   int DllRegisterServer(void);    records its classes and type library; 0 on success
//   int DllUnregisterServer(void);  removes them again; 0 on success
//   com::Unknown* DllCreateInstance(const char* clsid);  a new object, or null
// The registry holds, as on Windows:
//   HKEY_CLASSES_ROOT\CLSID\{clsid}                  default: the class's type name
//   HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32   default: library path; "ThreadingModel"
//   HKEY_CLASSES_ROOT\CLSID\{clsid}\ProgID           default: the ProgID
//   HKEY_CLASSES_ROOT\{ProgID}\CLSID                 default: the class id
//   HKEY_CLASSES_ROOT\TypeLib\{libid}\{version}      default: help string; "0\win32": path
//   HKEY_CLASSES_ROOT\Interface\{iid}                default: interface name
//
// Hosts reach a control through its typed interfaces: abstract classes named after the
// dispatch interfaces (`_DListrel`, ...) that carry their interface id as `kIid`, with the
// methods and properties by their names. Texts are UTF-8 std::strings.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace com {

// Results of the registration entry points.
inline constexpr int S_OK = 0;
inline constexpr int SELFREG_E_TYPELIB = static_cast<int>(0x80040200);
inline constexpr int SELFREG_E_CLASS = static_cast<int>(0x80040201);

// Every control object is an Unknown: it answers for each interface id it implements.
class Unknown {
 public:
  virtual ~Unknown() = default;
  // The object as the interface with this id ("{...}", any letter case), or null.
  virtual void* QueryInterface(std::string_view iid) = 0;
};

using Object = std::unique_ptr<Unknown>;

// Typed access: `com::As<_DListrel>(object)` or null.
template <class Interface>
Interface* As(Unknown* object) {
  return object ? static_cast<Interface*>(object->QueryInterface(Interface::kIid)) : nullptr;
}

// True when two GUID texts name the same id (letter case and braces aside).
bool SameGuid(std::string_view a, std::string_view b);

// Creates an object by class id ("{...}") or ProgID, loading the library that the class
// registry names. On failure answers null and, when `error` is given, says why.
// Libraries stay loaded for the rest of the process.
Object CreateInstance(std::string_view clsidOrProgId, std::string* error = nullptr);

// The class id that a ProgID names, or empty.
std::string ClassIdOfProgId(std::string_view progId);

// Loads a control library and calls its DllRegisterServer or DllUnregisterServer.
// Answers the entry point's result, or -1 when the library or entry point is missing.
int RegisterLibrary(const std::string& libraryPath);
int UnregisterLibrary(const std::string& libraryPath);

// What a library records about one class, and about its type library.
struct ClassInfo {
  std::string clsid;
  std::string progId;
  std::string typeName;
  std::string threadingModel = "Apartment";
  std::uint32_t miscStatus = 0;
  // A class that is a visual control also records the "Control" key, "MiscStatus\1",
  // "ToolboxBitmap32" (library path, ", ", this bitmap resource) and its verbs as
  // "Verb\0", "Verb\1", ...
  bool control = false;
  std::string toolboxBitmap = "1";
  std::vector<std::string> verbs = {};
};

struct InterfaceInfo {
  std::string iid;
  std::string name;
  std::string helpString;
};

struct TypeLibInfo {
  std::string libid;
  std::string version;  // "1.0"
  std::string helpString;
  std::vector<InterfaceInfo> interfaces;
};

// Used inside DllRegisterServer and DllUnregisterServer; false when the store cannot be
// written.
bool RegisterClass(const ClassInfo& info, const std::string& libraryPath);
bool UnregisterClass(const ClassInfo& info);
bool RegisterTypeLib(const TypeLibInfo& info, const std::string& libraryPath);
bool UnregisterTypeLib(const TypeLibInfo& info);

// The whole of DllRegisterServer and DllUnregisterServer for a library with one type library
// and some classes; `moduleAddress` is any address inside the library (one of its functions).
// Answer S_OK, SELFREG_E_TYPELIB or SELFREG_E_CLASS.
int RegisterServer(const void* moduleAddress, const TypeLibInfo& typeLib,
                   const std::vector<ClassInfo>& classes);
int UnregisterServer(const TypeLibInfo& typeLib, const std::vector<ClassInfo>& classes);

// The path of the shared library (or program) that holds the given address; a library
// passes the address of one of its own functions to learn where it was loaded from.
std::string ModulePath(const void* address);

// Connection point: the event sinks that hosts advise on a control. Events are fired on
// the control's thread, to every sink advised at that moment, in the order of advising.
template <class Sink>
class ConnectionPoint {
 public:
  // Answers a cookie for Unadvise (never 0).
  std::uint32_t Advise(Sink* sink) {
    std::uint32_t cookie = ++lastCookie_;
    sinks_[cookie] = sink;
    return cookie;
  }
  bool Unadvise(std::uint32_t cookie) { return sinks_.erase(cookie) > 0; }

  // Calls `call(sink)` for each sink. A sink that unadvises during the call is safe.
  void Fire(const std::function<void(Sink&)>& call) {
    std::map<std::uint32_t, Sink*> snapshot = sinks_;
    for (auto& [cookie, sink] : snapshot) {
      if (sinks_.count(cookie)) call(*sink);
    }
  }
  bool Empty() const { return sinks_.empty(); }

 private:
  std::map<std::uint32_t, Sink*> sinks_;
  std::uint32_t lastCookie_ = 0;
};

}  // namespace com

// Marks the entry points of a control library.
#define COM_EXPORT extern "C" __attribute__((visibility("default")))
