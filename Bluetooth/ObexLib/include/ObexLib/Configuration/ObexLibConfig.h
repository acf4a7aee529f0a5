#pragma once

// The process-wide choice between rejecting and tolerating malformed OBEX input. Every parser
// reads it at the moment it meets a defect. Set it, if at all, before any OBEX traffic.

#include <atomic>
#include <cstdint>
#include <string>

namespace ObexLib::Configuration {

enum class ObexLibParsingMode : std::int32_t {
    STRICT = 0,  // malformed input is a parsing error
    ROBUST = 1,  // malformed input that can be worked around is logged and tolerated
};

[[nodiscard]] std::string ToString(ObexLibParsingMode mode);

class ObexLibConfig {
public:
    ObexLibConfig() = delete;

    static inline std::atomic<ObexLibParsingMode> ParsingMode{ObexLibParsingMode::ROBUST};

    [[nodiscard]] static bool IsStrict() noexcept {
        return ParsingMode.load(std::memory_order_relaxed) == ObexLibParsingMode::STRICT;
    }
};

// Sets the mode for a scope and puts the previous one back (tests).
class ScopedParsingMode {
public:
    explicit ScopedParsingMode(ObexLibParsingMode mode)
        : previous_(ObexLibConfig::ParsingMode.exchange(mode)) {}
    ~ScopedParsingMode() { ObexLibConfig::ParsingMode.store(previous_); }
    ScopedParsingMode(const ScopedParsingMode&) = delete;
    ScopedParsingMode& operator=(const ScopedParsingMode&) = delete;

private:
    ObexLibParsingMode previous_;
};

}  // namespace ObexLib::Configuration
