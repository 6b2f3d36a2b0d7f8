// The Turkish locale as the program's C locale, for tests of case folds: there the capital of
// "i" is "İ" and the small letter of "I" is "ı", so a fold through the C library's tolower or
// toupper leaves "I" and "i" as they are. In its single-byte form (ISO-8859-9) the C library's
// isalnum also takes the bytes of letters such as "é" (0xE9) and "ç" (0xE7). Part of
// kxw_testsupport.
#pragma once

#include <string>

namespace kxw::test {

// Turns the C locale to tr_TR.<charset> while it lives and back after. Where the system has
// not generated that locale, it is built once with localedef into a private folder (LOCPATH).
// Active() is false when neither works: the test then skips.
class TurkishLocale {
 public:
  explicit TurkishLocale(const std::string& charset = "UTF-8");
  ~TurkishLocale();
  TurkishLocale(const TurkishLocale&) = delete;
  TurkishLocale& operator=(const TurkishLocale&) = delete;

  bool Active() const { return active_; }

 private:
  std::string previous_;
  bool active_ = false;
};

}  // namespace kxw::test
