#include "tests/support/turkish_locale.h"

#include <locale.h>
#include <stdlib.h>

#include <cstdlib>
#include <set>
#include <string>

#include "tests/support/test_folder.h"

namespace kxw::test {
namespace {

// Builds tr_TR.<charset> from the system's locale sources into `folder`.
void BuildLocale(const TempFolder& folder, const std::string& charset) {
  const std::string command = "localedef -i tr_TR -f '" + charset + "' '" +
                              (folder / ("tr_TR." + charset)).string() + "' >/dev/null 2>&1";
  [[maybe_unused]] const int status = std::system(command.c_str());
}

}  // namespace

TurkishLocale::TurkishLocale(const std::string& charset) {
  // The locales built, once per test program, in a folder removed at its end.
  static const TempFolder built;
  static std::set<std::string> tried;
  const std::string name = "tr_TR." + charset;
  if (const char* current = setlocale(LC_ALL, nullptr)) previous_ = current;
  active_ = setlocale(LC_ALL, name.c_str()) != nullptr;
  if (active_) return;
  if (tried.insert(charset).second) BuildLocale(built, charset);
  setenv("LOCPATH", built.path().c_str(), 1);
  active_ = setlocale(LC_ALL, name.c_str()) != nullptr;
}

TurkishLocale::~TurkishLocale() {
  setlocale(LC_ALL, previous_.empty() ? "C" : previous_.c_str());
  unsetenv("LOCPATH");
}

}  // namespace kxw::test
