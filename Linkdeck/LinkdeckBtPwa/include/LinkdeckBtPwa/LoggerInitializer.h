#pragma once

// Configures the native core's own log once per process, right after the app's log set-up
// wrote its first entry: the same level and private-log switch, a header naming the product
// and package version, the app's local cache folder (beside the app's log), the caller's
// file-name prefix, and the app's first entry as the core log's first line.
//
// Threads: the start-up path. Not reachable from script.

#include <cstdint>
#include <string>
#include <string_view>

namespace LinkdeckBtPwa {

class LoggerInitializer {
public:
    LoggerInitializer() = delete;

    // The tag of the first entry in the core's log.
    static constexpr std::string_view kFirstEntryTag = "Logger";

    // `logLevel`: trace 0 to off 6. The first entry is written at critical, so it shows at
    // every level below off. A failure of the folder lookup or of a core call propagates; the
    // settings applied before it stay.
    static void Init(std::int32_t logLevel, bool disablePrivateLogs, std::string prefix, std::string firstEntry);

    // "Linkdeck " and the package's full version.
    [[nodiscard]] static std::string Header();
};

}  // namespace LinkdeckBtPwa
