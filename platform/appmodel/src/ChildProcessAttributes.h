#pragma once

// How the app starts another program. The app blocks SIGINT and SIGTERM in every thread and
// waits for them on one; a child would inherit that mask and could then not be stopped, so it
// starts with an empty mask and the two signals at their default action. It also starts in a
// process group of its own: a terminal's Ctrl+C is the app's to handle (it ends what it
// started as it quits), not a signal to every program the app started.

#include <signal.h>
#include <spawn.h>

namespace plat::appmodel::detail {

class ChildProcessAttributes {
public:
    ChildProcessAttributes() {
        ::posix_spawnattr_init(&attributes_);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGINT);
        sigaddset(&defaults, SIGTERM);
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        ::posix_spawnattr_setpgroup(&attributes_, 0);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }
    ~ChildProcessAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    ChildProcessAttributes(const ChildProcessAttributes&) = delete;
    ChildProcessAttributes& operator=(const ChildProcessAttributes&) = delete;

    [[nodiscard]] const posix_spawnattr_t* Get() const noexcept { return &attributes_; }

private:
    posix_spawnattr_t attributes_{};
};

}  // namespace plat::appmodel::detail
