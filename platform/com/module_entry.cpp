/*
 * Defines the two self-registration entry points once for every control library: each reads the
 * library's own ModuleInfo from ThisModule and hands it to RegisterServer or UnregisterServer.
 */
#include "platform/com/module_entry.h"

COM_EXPORT int DllRegisterServer() {
  const com::ModuleInfo& module = com::ThisModule();
  return com::RegisterServer(reinterpret_cast<const void*>(&DllRegisterServer), module.typeLib,
                             module.classes);
}

COM_EXPORT int DllUnregisterServer() {
  const com::ModuleInfo& module = com::ThisModule();
  return com::UnregisterServer(module.typeLib, module.classes);
}
