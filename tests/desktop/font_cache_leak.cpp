// Qt's font database keeps fontconfig's configuration for the life of the
// process and never frees it; the leak checker is told that this memory is
// the library's own. Read by the leak checker in sanitized builds only.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
