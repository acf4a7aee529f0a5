#pragma once

// Helpers shared by the hands-free classes.

#include <cstdint>
#include <optional>
#include <source_location>
#include <string_view>

#include "plat/Cancellation.h"

namespace DadAV {

class HandsfreeUtil {
public:
    HandsfreeUtil() = delete;

    // The hold-back and settle waits are cancellation sources kept in optional fields; this
    // ends one. A held source is canceled and cleared, and the line "Token canceled and
    // disposed for <caller's tag>.<member>()" is logged; an empty field does nothing and logs
    // nothing. Call it on the thread that owns the field.
    static void DisposeToken(std::optional<plat::CancellationTokenSource>& source,
                             std::string_view member,
                             std::source_location file = std::source_location::current());

    // Whether this Windows build has the phone-line features text replies need: build 19042
    // or later, or 19041 from revision 546. Worked out once per version in force, so a test's
    // scoped version is honoured.
    [[nodiscard]] static bool IsTriggerSupported();
    static constexpr std::uint64_t MIN_FIXED_BUILD = 19042;
    static constexpr std::uint64_t MAX_BUGGY_BUILD = 19041;
    static constexpr std::uint64_t TRIGGERS_REVISION = 546;
};

}  // namespace DadAV
