#include "tests/support/turkish_locale.h"

#include <locale.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "tests/support/test_folder.h"

namespace kxw::test {
namespace {

constexpr char kTurkish[] = "tr_TR.UTF-8";

// A folder holding tr_TR.UTF-8 built from the system's locale sources, made once per test
// program and removed at its end; empty when the locale cannot be built.
const std::string& BuiltLocaleFolder() {
  static const TempFolder made;
  static const std::string folder = [] {
    const std::string command = std::string("localedef -i tr_TR -f UTF-8 '") +
                                (made / kTurkish).string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? made.path().string() : std::string();
  }();
  return folder;
}

}  // namespace

TurkishLocale::TurkishLocale() {
  if (const char* current = setlocale(LC_ALL, nullptr)) previous_ = current;
  active_ = setlocale(LC_ALL, kTurkish) != nullptr;
  if (active_ || BuiltLocaleFolder().empty()) return;
  setenv("LOCPATH", BuiltLocaleFolder().c_str(), 1);
  active_ = setlocale(LC_ALL, kTurkish) != nullptr;
}

TurkishLocale::~TurkishLocale() {
  setlocale(LC_ALL, previous_.empty() ? "C" : previous_.c_str());
  unsetenv("LOCPATH");
}

}  // namespace kxw::test
