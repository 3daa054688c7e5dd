// Fontconfig keeps the font cache that text drawing builds for the life of the process and frees it
// only on request at exit; the leak checker is told not to count it.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
