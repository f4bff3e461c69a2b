// Leak-checker suppressions for the tests that open windows or Qt's font machinery: the
// system's font library keeps a few allocations for the life of the process by design.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
