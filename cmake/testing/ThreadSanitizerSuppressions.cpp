// What ThreadSanitizer cannot see in any of our suites.
//
// A task that fails on one thread (a socket read completing on the I/O thread, say) is often
// read on another, and whichever lets go of the std::exception_ptr last destroys the exception.
// The order is real: the pointer's count is atomic, but it is counted inside libstdc++, which is
// not instrumented, so the destruction is reported as racing the earlier read. Only races whose
// stack passes through that count's release are ignored; every other race still fails a suite.

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions() {
    return "race:std::__exception_ptr::exception_ptr::_M_release\n";
}
#endif
