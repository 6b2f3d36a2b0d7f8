/*
 * Builds the test control library. ThisModule supplies one class and one type library holding the
 * _DTest interface to the shared registration entry points, and DllCreateInstance makes a
 * CTestCtrl only for the test class id.
 */
#include "platform/com/tests/test_control.h"

#include "platform/com/module_entry.h"

namespace {

const com::ClassInfo kClass{kTestControlClsid, kTestControlProgId, "Test Control"};
const com::TypeLibInfo kTypeLib{"{2C8E6A40-55D1-4B7F-A3C9-0E1F2D3C4B5A}",
                                "1.0",
                                "Test Library",
                                {{_DTest::kIid, "_DTest", "test interface"}}};

class CTestCtrl : public com::Unknown, public _DTest {
 public:
  void* QueryInterface(std::string_view iid) override {
    // Only the _DTest interface id is answered; any other id gives null.
    return com::SameGuid(iid, kIid) ? static_cast<_DTest*>(this) : nullptr;
  }
  std::string Echo(const std::string& text) override {
    // Every advised sink is told before the text is returned.
    events_.Fire([&](_DTestEvents& sink) { sink.OnEcho(text); });
    return text;
  }
  com::ConnectionPoint<_DTestEvents>& Events() override { return events_; }

 private:
  com::ConnectionPoint<_DTestEvents> events_;
};

}  // namespace

const com::ModuleInfo& com::ThisModule() {
  // The static is built on first use and lives as long as the library is loaded.
  static const ModuleInfo module{kTypeLib, {kClass}};
  return module;
}

COM_EXPORT com::Unknown* DllCreateInstance(const char* clsid) {
  return com::SameGuid(clsid, kTestControlClsid) ? new CTestCtrl : nullptr;
}
