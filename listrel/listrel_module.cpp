// The Listrel library's entry points: self-registration and creation by class id.
#include "listrel/listrel_ctrl.h"
#include "platform/com/module_entry.h"

namespace {

const com::ClassInfo kControlClass{listrel::kControlClsid, listrel::kControlProgId,
                                   "Listrel Control", "Apartment", 0x20191};
// The property page is recorded as the library always did; nothing here hosts it.
const com::ClassInfo kPropertyPageClass{"{D2F29640-EE25-40CA-B7F6-FB2E1C00A71E}",
                                        "LISTREL.ListrelPropPage.1", "Listrel Property Page"};
const com::TypeLibInfo kTypeLib{
    "{DBCF23D7-F007-46DD-A51C-79C7083DF8B2}",
    "1.0",
    "Listrel ActiveX 控件模块",
    {{_DListrel::kIid, "_DListrel", "Listrel Control 的调度接口"},
     {"{AD297BDC-44AC-4BD1-A26E-FDCB29A6B96E}", "_DListrelEvents", "Listrel Control 的事件接口"}}};

}  // namespace

const com::ModuleInfo& com::ThisModule() {
  static const ModuleInfo module{kTypeLib, {kControlClass, kPropertyPageClass}};
  return module;
}

COM_EXPORT com::Unknown* DllCreateInstance(const char* clsid) {
  if (com::SameGuid(clsid, listrel::kControlClsid)) return new listrel::CListrelCtrl;
  return nullptr;
}
