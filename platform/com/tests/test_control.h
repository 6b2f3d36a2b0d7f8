// A small control used to test the class registry: one dispatch interface and one event.
#pragma once

#include <string>

#include "platform/com/com.h"

inline constexpr const char* kTestControlClsid = "{0F6F2C3A-1B7D-4E61-9A55-3D2B8C7E9A10}";
inline constexpr const char* kTestControlProgId = "COMTEST.TestCtrl.1";

class _DTestEvents {
 public:
  virtual void OnEcho(const std::string& text) = 0;

 protected:
  ~_DTestEvents() = default;
};

class _DTest {
 public:
  static constexpr const char* kIid = "{6A1D5E0B-7C44-4F0E-8B1A-2E9F3C5D7B21}";
  virtual std::string Echo(const std::string& text) = 0;
  virtual com::ConnectionPoint<_DTestEvents>& Events() = 0;

 protected:
  ~_DTest() = default;
};
