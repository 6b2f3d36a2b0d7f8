// Linked into the test programs that render PDF pages: fontconfig keeps allocations of its
// configuration (read once per process, when poppler first looks for a system font) that
// LeakSanitizer would report at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
