#pragma once

// The file logger behind the logging facade: a rolling log file plus, when stderr is a
// terminal, a copy of each line there (the stand-in for a debugger's output window).
//
// There is one live pipeline per process. Create() builds one and installs it, replacing any
// earlier one; Log() writes to the installed pipeline; Dispose() takes it out and closes it,
// but only while it is still the one this instance's Create() installed, so a stale Dispose()
// never silences a newer log. Calls that arrive after Dispose() are dropped.
//
// File lines read "2023-04-05 17:08:09.123 +03:00 [INF] tid:3 Tasks.AsyncLock: Start() text",
// flushed per event. The file rolls at 85,000,000 bytes, at an event boundary, and the current
// file plus two older ones are kept ("linkdeck.log", "linkdeck.1.log", "linkdeck.2.log").
// The file is not shared: the pipeline holds an exclusive lock on "<path>.lock", and a second
// process that cannot take it logs to no file. Failures of the file (cannot be created, disk
// full) are absorbed: Create() still succeeds and Log() drops what cannot be written.
//
// Thread safety: Log and LogPrivate from any thread at once; Create and Dispose from the
// set-up and teardown paths.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Common/Logging/Logger.h"

namespace Brindlewave::Utils {

// Knobs for tests; production uses the defaults.
struct RollingFileLogOptions {
    std::size_t max_file_size = 85'000'000;
    // nullopt: stderr when it is a terminal, else none; nullptr: none; else that stream (which
    // must outlive the pipeline).
    std::optional<std::ostream*> debugger_output;
};

class RollingFileLogImpl final : public UiCommon::ILogger {
public:
    static constexpr std::size_t kRetainedFiles = 3;

    // Builds and installs the pipeline and returns the logger that writes to it. With `level`
    // off there is no sink and no file. Throws plat::Exception "Unsupported level: <n>" for a
    // level outside the enumeration.
    [[nodiscard]] static std::shared_ptr<UiCommon::ILogger> Create(
        const std::filesystem::path& path, UiCommon::level_enum level, bool disablePrivateLogs,
        const RollingFileLogOptions& options = {});

    // One event at `level` (off writes at the fatal level, "FTL") with the message
    // FormatLogMessage(tag, line). Throws like Create for a level outside the enumeration.
    void Log(UiCommon::level_enum level, std::string_view tag, std::string_view line) override;
    // Log(level, tag, line + " [redacted]") when private logs are disabled, else
    // Log(level, tag, line + " " + pii).
    void LogPrivate(UiCommon::level_enum level, std::string_view tag, std::string_view line,
                    std::string_view pii) override;
    void Dispose() override;
    // The installed pipeline's level (whichever Create() installed it), closed while none is.
    [[nodiscard]] const UiCommon::LevelGate* Gate() const noexcept override;

    // "tid:<calling thread's number> <tag>: <line>".
    [[nodiscard]] static std::string FormatLogMessage(std::string_view tag, std::string_view line);

    struct Pipeline;
    RollingFileLogImpl(bool disablePrivateLogs, std::weak_ptr<Pipeline> installed);

private:
    const bool disable_private_logs_;
    const std::weak_ptr<Pipeline> installed_;
    std::atomic<bool> disposed_{false};
};

}  // namespace Brindlewave::Utils
