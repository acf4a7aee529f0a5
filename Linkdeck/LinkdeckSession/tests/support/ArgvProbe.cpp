// A stand-in companion for the launcher's tests: writes its arguments, one a line, to the
// file named by LINKDECK_ARGV_FILE, then whether SIGINT or SIGTERM is blocked and whether it
// leads a process group of its own, and exits.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* path = std::getenv("LINKDECK_ARGV_FILE");
    if (path == nullptr) {
        return 2;
    }
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr) {
        return 3;
    }
    for (int i = 0; i < argc; ++i) {
        std::fprintf(file, "%s\n", argv[i]);
    }
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    const bool stopBlocked = sigismember(&blocked, SIGINT) == 1 || sigismember(&blocked, SIGTERM) == 1;
    std::fprintf(file, "%s\n", stopBlocked ? "stop signals blocked" : "stop signals open");
    std::fprintf(file, "%s\n", getpgrp() == getpid() ? "own process group" : "parent's process group");
    return std::fclose(file) == 0 ? 0 : 4;
}
