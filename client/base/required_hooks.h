// Hooks that a part of the client needs in order to work are checked where the part is built:
// the part's constructor (or the call that hands it its hooks) names each hook it requires,
// and one left unwired stops the build with an UnwiredHook that names the part and the hook.
// A required hook is then called without a test for emptiness; a hook that is truly optional
// says so where it is declared and is the only kind tested before a call.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>

namespace harrowen {

class UnwiredHook : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// One required hook: its name and whether it was wired.
struct RequiredHook {
  const char* name;
  bool wired;
};

// Throws UnwiredHook for the first hook of `hooks` that is not wired.
inline void RequireHooks(const char* part, std::initializer_list<RequiredHook> hooks) {
  for (const RequiredHook& hook : hooks)
    if (!hook.wired)
      throw UnwiredHook(std::string(part) + ": the hook " + hook.name + " is not wired");
}

}  // namespace harrowen
