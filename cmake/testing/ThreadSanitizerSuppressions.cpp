// What ThreadSanitizer cannot see in any of our suites.
//
// A task that fails on one thread (a socket read completing on the I/O thread, say) is often
// read on another, and whichever lets go of the std::exception_ptr last destroys the exception.
// The order is real: the pointer's count is atomic, but it is counted inside libstdc++, which is
// not instrumented, so the destruction is reported as racing the earlier read. Only races whose
// stack passes through that count's release are ignored; every other race still fails a suite.
// A suite with a finding of its own adds it by defining linkdeck_suite_tsan_suppressions(), so
// it stays scoped to that suite.

#if defined(__SANITIZE_THREAD__)
#include <cstddef>

extern "C" const char* linkdeck_suite_tsan_suppressions() __attribute__((weak));
extern "C" const char* __tsan_default_suppressions();

// Asked for while the sanitizer starts, before its shadow memory may be written through
// instrumented code: joined into a fixed buffer by uninstrumented code.
extern "C" __attribute__((no_sanitize("thread"))) const char* __tsan_default_suppressions() {
    static char joined[1024];
    const char* parts[] = {"race:std::__exception_ptr::exception_ptr::_M_release\n",
                           linkdeck_suite_tsan_suppressions != nullptr ? linkdeck_suite_tsan_suppressions() : nullptr};
    std::size_t used = 0;
    for (const char* text : parts) {
        for (; text != nullptr && *text != '\0' && used + 1 < sizeof joined; ++text) {
            joined[used++] = *text;
        }
    }
    joined[used] = '\0';
    return joined;
}
#endif
