// Under LeakSanitizer: fontconfig keeps what it allocates while parsing its
// configuration for the life of the process, which the checker reports as
// leaked at exit. Not ours to free.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
