// The self-registration entry points of a control library, one definition for all of them:
// DllRegisterServer and DllUnregisterServer (library kxw_com_module_entry, linked into each
// control library) record or remove what the library states about itself in ThisModule().
#pragma once

#include <vector>

#include "platform/com/com.h"

namespace com {

// What a control library records: its type library and its classes.
struct ModuleInfo {
  TypeLibInfo typeLib;
  std::vector<ClassInfo> classes;
};

// Defined once by each control library.
const ModuleInfo& ThisModule();

}  // namespace com
