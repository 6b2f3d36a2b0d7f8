// Linked into every test program (library kxw_testsupport): LeakSanitizer's suppressions for
// what libraries keep on purpose until the process ends. fontconfig keeps its configuration,
// read once when Qt or poppler first looks for a system font (the test programs' Qt
// application is never deleted); Qt WebEngine's Chromium threads keep their allocations.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libQt6WebEngineCore.so\n";
}
