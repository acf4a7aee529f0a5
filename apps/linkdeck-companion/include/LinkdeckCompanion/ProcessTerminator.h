#pragma once

// Ends a process on the window's behalf, but only the app's background task host: the window
// asks by a process id it stored earlier, and by now that id may name any other program. A
// process is ended only when it belongs to the calling user and its executable
// (/proc/<pid>/exe) is the configured host binary; an id that is not an integer above 1 is
// refused before anything is looked at (0 and -1 would signal whole process groups). The
// process is held by a pidfd from the first look to the signal, so an id reused meanwhile
// is never signalled.
//
// Threads: any; it keeps no state beyond its configuration.

#include <sys/types.h>

#include <optional>
#include <string>

#include "plat/ValueSet.h"

namespace LinkdeckCompanion {

class ProcessTerminator {
public:
    // `backgroundHostPath`: the host's executable; empty refuses every request.
    explicit ProcessTerminator(std::string backgroundHostPath);

    // True once the process was sent SIGKILL; false (with a log line) when refused or failed.
    [[nodiscard]] bool KillProcess(const plat::Value* processId) const;

    // The id an integer value above 1 names (Int32, Int64 or UInt32 within pid_t); none else.
    [[nodiscard]] static std::optional<pid_t> ToProcessId(const plat::Value* processId);

    [[nodiscard]] const std::string& BackgroundHostPath() const noexcept { return hostPath_; }

private:
    std::string hostPath_;
};

}  // namespace LinkdeckCompanion
