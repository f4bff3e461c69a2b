// Leak-checker suppressions for the window tests: the system's font library keeps a few
// allocations for the life of the process by design; they are not the console's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
