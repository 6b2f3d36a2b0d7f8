// The Swarmlet library's entry points: self-registration and creation by class id.
#include "platform/com/module_entry.h"
#include "swarmlet/swarmlet_ctrl.h"
#include "swarmlet/swarmlet_interface.h"

namespace {

const com::ClassInfo kControlClass{swarmlet::kControlClsid, swarmlet::kControlProgId,
                                   "Swarmlet Control", "Apartment", 0x20191};
// The property page is recorded as the library always did; nothing here hosts it.
const com::ClassInfo kPropertyPageClass{swarmlet::kPropPageClsid, swarmlet::kPropPageProgId,
                                        "Swarmlet Property Page"};
const com::TypeLibInfo kTypeLib{
    swarmlet::kTypeLibId,
    "1.0",
    "Swarmlet ActiveX",
    {{_DSwarmlet::kIid, "_DSwarmlet", "Swarmlet Control 的调度接口"},
     {_DSwarmletEvents::kIid, "_DSwarmletEvents", "Swarmlet Control 的事件接口"}}};

}  // namespace

const com::ModuleInfo& com::ThisModule() {
  static const ModuleInfo module{kTypeLib, {kControlClass, kPropertyPageClass}};
  return module;
}

COM_EXPORT com::Unknown* DllCreateInstance(const char* clsid) {
  if (!com::SameGuid(clsid, swarmlet::kControlClsid)) return nullptr;
  return new swarmlet::CSwarmletCtrl(
      swarmlet::LoadSwarmletSettings(swarmlet::SettingsFileBesideLibrary()));
}
