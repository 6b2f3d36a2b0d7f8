// The Fetchwell library's entry points: self-registration and creation by class id.
#include "fetchwell/fetchwell_ctrl.h"
#include "fetchwell/fetchwell_interface.h"
#include "platform/com/module_entry.h"

namespace {

// MiscStatus 131473: recompose on resize, can't link inside, inside-out, activate when
// visible, set client site first. A visual control: its toolbox bitmap is resource 1, its one
// verb the properties page.
const com::ClassInfo kControlClass{fetchwell::kControlClsid,
                                   fetchwell::kControlProgId,
                                   "QZRHxDown Control",
                                   "Apartment",
                                   131473,
                                   /*control=*/true,
                                   "1",
                                   {"&Properties,0,2"}};
const com::TypeLibInfo kTypeLib{
    fetchwell::kTypeLibId,
    "1.0",
    "Fetchwell Library",
    {{IQZRHxDown::kIid, "IQZRHxDown", "Dispatch interface for QZRHxDown Control"},
     {IQZRHxDownEvents::kIid, "IQZRHxDownEvents", "Events interface for QZRHxDown Control"}}};

}  // namespace

const com::ModuleInfo& com::ThisModule() {
  static const ModuleInfo module{kTypeLib, {kControlClass}};
  return module;
}

COM_EXPORT com::Unknown* DllCreateInstance(const char* clsid) {
  if (!com::SameGuid(clsid, fetchwell::kControlClsid)) return nullptr;
  return new fetchwell::TQZRHxDownImpl(
      {fetchwell::FindInstallDir(), fetchwell::HandOverPath(), nullptr});
}
