#pragma once

// Helpers shared by the hands-free classes.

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
};

}  // namespace DadAV
