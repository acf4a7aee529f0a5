#pragma once

// Sets up the process's rolling log file in the local cache folder: "linkdeck.log" for the
// window process, "background.linkdeck.log" for the background host (prefix "background.").
// The first line is a header at critical level with the version, command line, settings and
// boot time; then the native core's log gets the same settings through a replaceable hook.
//
// Threads: the start-up path; Init may run again, and the logger it replaces is disposed
// first (the file logger locks its file, and a second live pipeline on one path writes
// nowhere).

#include <functional>
#include <string>
#include <string_view>

#include "Common/Logging/Logger.h"

namespace LinkdeckSession::Log {

class LoggerInitializer {
public:
    LoggerInitializer() = delete;

    static constexpr std::string_view kLogFileName = "linkdeck.log";

    // Applies (level, disablePrivateLogs, fileNamePrefix, header) to the native core's log.
    using CoreLogInitializer = std::function<void(Brindlewave::UiCommon::level_enum level,
                                                  bool disablePrivateLogs,
                                                  const std::string& fileNamePrefix,
                                                  const std::string& header)>;

    // Throws plat::Exception "Unsupported level: <n>" for a level outside the enumeration,
    // before anything is replaced.
    static void Init(Brindlewave::UiCommon::level_enum level, bool disablePrivateLogs,
                     std::string_view fileNamePrefix);

    // Called by Init right after the header line. Until replaced it is
    // DefaultCoreLogInitializer(); empty: none.
    static void SetCoreLogInitializer(CoreLogInitializer initializer);
    // Hands the settings, and the header as the first entry, to the native core's log set-up
    // (LinkdeckBtPwa::LoggerInitializer::Init).
    [[nodiscard]] static CoreLogInitializer DefaultCoreLogInitializer();

    // "version=<package version>,command line=<...>, log level=<name>, disablePrivateLogs=
    // <True|False>, boot time=<yyyy-MM-dd HH:mm:ss>".
    [[nodiscard]] static std::string BuildHeader(Brindlewave::UiCommon::level_enum level,
                                                 bool disablePrivateLogs);
    // The process's arguments as /proc/self/cmdline lists them, joined by spaces.
    [[nodiscard]] static std::string CommandLine();
};

}  // namespace LinkdeckSession::Log
