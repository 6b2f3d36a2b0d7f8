// Linked into the test programs that run Qt WebEngine: its Chromium threads and fontconfig
// keep allocations for the life of the process that LeakSanitizer would report at exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}
