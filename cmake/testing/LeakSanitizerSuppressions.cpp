// What LeakSanitizer finds outside our code in the suites that use a real peer.
//
// openobex 1.7, the OBEX engine some suites serve from, keeps 16 bytes of every PUT it serves
// and never frees them. Only leaks allocated inside that library are ignored; it is linked
// into test executables alone.

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libopenobex.so\n";
}
#endif
