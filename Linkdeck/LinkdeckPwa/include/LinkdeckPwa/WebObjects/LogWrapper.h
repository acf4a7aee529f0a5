#pragma once

// The page's way into the native log. Script levels sit one below the native level of the
// same name.

#include <atomic>
#include <cstdint>
#include <string>

namespace LinkdeckPwa::WebObjects {

class LogWrapper {
public:
    enum class JSLogLevel : std::int32_t { Debug = 0, Info = 1, Warn = 2, Error = 3, Fatal = 4 };

    [[nodiscard]] std::int32_t getLevel() const noexcept { return level_; }
    // `level` is the native level; the script's is one lower, never below Debug.
    void Init(std::int32_t level, bool disablePrivateLogs) noexcept;
    [[nodiscard]] bool isPrivateEnabled() const noexcept { return !disablePrivateLogs_; }
    // Levels outside Debug..Fatal are clamped, so script never gets an error back for logging.
    void log(std::int32_t level, const std::string& message) const;

private:
    std::atomic<std::int32_t> level_{0};
    std::atomic<bool> disablePrivateLogs_{false};
};

}  // namespace LinkdeckPwa::WebObjects
