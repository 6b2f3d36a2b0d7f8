/*
 * Implements the ask, apply, tell sequence of a property put, and the conversion of an exception
 * inside a member into E_FAIL plus stored error information.
 */
#include "platform/com/property_notify.h"

#include <exception>
#include <utility>

namespace com {

int PropertyNotifier::Put(std::int32_t dispid, const std::function<void()>& apply) {
  bool refused = false;
  // Fire still visits every sink after a refusal, but the flag skips the remaining OnRequestEdit
  // calls, so sinks advised after the refusing one are never asked.
  sinks_.Fire([&](PropertyNotifySink& sink) {
    if (!refused && sink.OnRequestEdit(dispid) == S_FALSE) refused = true;
  });
  if (refused) return S_FALSE;
  apply();
  sinks_.Fire([&](PropertyNotifySink& sink) { sink.OnChanged(dispid); });
  return S_OK;
}

int GuardedCall(ErrorInfoHolder& errors, const std::string& clsid, const std::string& iid,
                const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    errors.Set({e.what(), clsid, iid});
  } catch (...) {
    errors.Set({"unknown failure", clsid, iid});
  }
  // Reached only through one of the catch blocks. A normal return from body leaves the holder
  // untouched.
  return E_FAIL;
}

}  // namespace com
