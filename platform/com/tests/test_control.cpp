#include "platform/com/tests/test_control.h"

namespace {

const com::ClassInfo kClass{kTestControlClsid, kTestControlProgId, "Test Control"};
const com::TypeLibInfo kTypeLib{"{2C8E6A40-55D1-4B7F-A3C9-0E1F2D3C4B5A}", "1.0", "Test Library",
                                {{_DTest::kIid, "_DTest", "test interface"}}};

class CTestCtrl : public com::Unknown, public _DTest {
 public:
  void* QueryInterface(std::string_view iid) override {
    return com::SameGuid(iid, kIid) ? static_cast<_DTest*>(this) : nullptr;
  }
  std::string Echo(const std::string& text) override {
    events_.Fire([&](_DTestEvents& sink) { sink.OnEcho(text); });
    return text;
  }
  com::ConnectionPoint<_DTestEvents>& Events() override { return events_; }

 private:
  com::ConnectionPoint<_DTestEvents> events_;
};

}  // namespace

COM_EXPORT int DllRegisterServer() {
  return com::RegisterServer(reinterpret_cast<const void*>(&DllRegisterServer), kTypeLib,
                             {kClass});
}

COM_EXPORT int DllUnregisterServer() {
  return com::UnregisterServer(kTypeLib, {kClass});
}

COM_EXPORT com::Unknown* DllCreateInstance(const char* clsid) {
  return com::SameGuid(clsid, kTestControlClsid) ? new CTestCtrl : nullptr;
}
