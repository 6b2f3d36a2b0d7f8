// Property-change notification and error information of automation interfaces.
//
// A control with notifying properties keeps a PropertyNotifier. Each property put goes
// through PropertyNotifier::Put: every advised sink is first asked OnRequestEdit with the
// property's dispatch id; a sink that answers S_FALSE refuses the put, which then changes
// nothing and answers S_FALSE. Otherwise the change is applied, every sink is told
// OnChanged, and the put answers S_OK. All of it runs on the control's thread.
//
// Error information: a member that fails answers E_FAIL and leaves, for its caller, an
// ErrorInfo with the failure's message, the control's class id and the interface id, which
// the caller takes through the object's ErrorInfoSource. GuardedCall turns an exception
// inside a member into exactly that.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/com/com.h"

namespace com {

inline constexpr int S_FALSE = 1;
inline constexpr int E_FAIL = static_cast<int>(0x80004005);

// The sink a host advises on a control's property notifications.
class PropertyNotifySink {
 public:
  virtual ~PropertyNotifySink() = default;
  // S_OK lets the property change; S_FALSE refuses it.
  virtual int OnRequestEdit(std::int32_t dispid) { return S_OK; }
  virtual void OnChanged(std::int32_t dispid) {}
};

class PropertyNotifier {
 public:
  ConnectionPoint<PropertyNotifySink>& Sinks() { return sinks_; }
  // Asks, applies, tells (see above). `apply` runs only when no sink refused.
  int Put(std::int32_t dispid, const std::function<void()>& apply);

 private:
  ConnectionPoint<PropertyNotifySink> sinks_;
};

struct ErrorInfo {
  std::string description;  // the failure's message
  std::string source;       // the control's class id
  std::string iid;          // the interface the failing member belongs to
};

// What an object keeps of its last failed member until its caller takes it.
class ErrorInfoHolder {
 public:
  void Set(ErrorInfo info) { info_ = std::move(info); }
  std::optional<ErrorInfo> Take() { return std::exchange(info_, std::nullopt); }

 private:
  std::optional<ErrorInfo> info_;
};

// The interface through which a caller takes the error information of an object's failed
// member (com::As<ErrorInfoSource>(object)); it is cleared by the taking.
class ErrorInfoSource {
 public:
  static constexpr const char* kIid = "{6B2E4F1A-9C3D-4E8B-A7F0-2D5C1B9E8A34}";
  virtual std::optional<ErrorInfo> TakeErrorInfo() = 0;

 protected:
  ~ErrorInfoSource() = default;
};

// Runs `body` and answers its result; an exception inside it answers E_FAIL and leaves its
// message, the class id and the interface id in `errors`.
int GuardedCall(ErrorInfoHolder& errors, const std::string& clsid, const std::string& iid,
                const std::function<int()>& body);

}  // namespace com
