// Property-change notification and error information of automation interfaces.
//
// A control with notifying properties keeps a PropertyNotifier. Each property put goes
// through PropertyNotifier::Put: every advised sink is first asked OnRequestEdit with the
// property's dispatch id; a sink that answers S_FALSE refuses the put, which then changes
// nothing and answers S_FALSE. Otherwise the change is applied, every sink is told
// OnChanged, and the put answers S_OK. All of it runs on the control's thread.
//
// Error information: a member that fails answers E_FAIL and leaves, for its caller's thread,
// an ErrorInfo with the failure's message, the control's class id and the interface id.
// GuardedCall turns an exception inside a member into exactly that.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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

// Sets or takes (and clears) the error information of the calling thread.
void SetErrorInfo(ErrorInfo info);
std::optional<ErrorInfo> TakeErrorInfo();

// Runs `body` and answers its result; an exception inside it answers E_FAIL with the error
// information set from the exception's message.
int GuardedCall(const std::string& clsid, const std::string& iid,
                const std::function<int()>& body);

}  // namespace com
