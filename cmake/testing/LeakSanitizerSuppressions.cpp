// What LeakSanitizer finds outside our code in the suites that use a real peer.
//
// openobex 1.7, the OBEX engine some suites serve from, keeps 16 bytes of every PUT it serves
// and never frees them. Only leaks allocated inside that library are ignored; it is linked
// into test executables alone. A suite with a finding of its own adds it by defining
// linkdeck_suite_lsan_suppressions(), so it stays scoped to that suite.

#if defined(__SANITIZE_ADDRESS__)
#include <cstddef>

extern "C" const char* linkdeck_suite_lsan_suppressions() __attribute__((weak));
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    // Asked for while the sanitizer starts, before allocation may be used: joined into a
    // fixed buffer.
    static char joined[1024];
    std::size_t used = 0;
    const auto append = [&](const char* text) {
        for (; text != nullptr && *text != '\0' && used + 1 < sizeof joined; ++text) {
            joined[used++] = *text;
        }
    };
    append("leak:libopenobex.so\n");
    if (linkdeck_suite_lsan_suppressions != nullptr) append(linkdeck_suite_lsan_suppressions());
    joined[used] = '\0';
    return joined;
}
#endif
