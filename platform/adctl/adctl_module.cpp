// The advertising control library's entry points: self-registration and creation by class id.
#include "platform/adctl/ad_control.h"
#include "platform/com/module_entry.h"

namespace {

// Names the control's class id, prog id, display name and the "Apartment" threading model, which
// fits the control's main-thread-only use.
const com::ClassInfo kControlClass{adctl::kControlClsid, adctl::kControlProgId,
                                   "KXFFirstGG_OCX Control", "Apartment", 0x20191};
const com::TypeLibInfo kTypeLib{
    "{0109A48C-B70D-49E4-AAB8-BDF524B05CE2}",
    "1.0",
    "KXFFirstGG_OCX ActiveX 控件模块",
    {{_DKXFFirstGG_OCX::kIid, "_DKXFFirstGG_OCX", "KXFFirstGG_OCX Control 的调度接口"},
     {"{66578555-EA9A-4A9E-8B26-FB88EF68B960}", "_DKXFFirstGG_OCXEvents",
      "KXFFirstGG_OCX Control 的事件接口"}}};

}  // namespace

// A function-local static, built on the first call, so every caller reads the same type library
// and class list.
const com::ModuleInfo& com::ThisModule() {
  static const ModuleInfo module{kTypeLib, {kControlClass}};
  return module;
}

// Only the control's class id creates an object, a new one on each call; any other id gives null.
COM_EXPORT com::Unknown* DllCreateInstance(const char* clsid) {
  if (com::SameGuid(clsid, adctl::kControlClsid)) return new adctl::CKXFFirstGGCtrl;
  return nullptr;
}
