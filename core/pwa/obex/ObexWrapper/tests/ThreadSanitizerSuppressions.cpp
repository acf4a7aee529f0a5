// What ThreadSanitizer cannot see in this suite.
//
// A socket read that fails completes its task on the socket layer's I/O thread; the server
// loop formats that failure on a pool thread and then lets go of its std::exception_ptr. The
// last owner, often the I/O thread's completion, destroys the exception. The order is real: the
// pointer's count is atomic, but it is counted inside libstdc++, which is not instrumented, so
// the destruction is reported as racing the earlier read. Only races whose stack passes through
// that count's release are ignored; every other race still fails the suite.

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions() {
    return "race:std::__exception_ptr::exception_ptr::_M_release\n";
}
#endif
