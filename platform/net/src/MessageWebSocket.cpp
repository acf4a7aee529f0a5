/*
 * Decides which WebSocket close codes and reasons may be sent; ValidateClose applies the code rule
 * first, so a bad code is reported even when the reason is too long as well.
 */
#include "plat/net/MessageWebSocket.h"

#include <string>

#include "plat/Exception.h"

namespace plat::net {

bool IsSendableCloseCode(std::int32_t code) noexcept {
    constexpr std::int32_t kNoStatus = 1005;
    constexpr std::int32_t kAbnormal = 1006;
    constexpr std::int32_t kTlsFailure = 1015;
    if (code < 1000 || code > 4999) {
        return false;
    }
    // In range, but RFC 6455 reserves these for local reporting, never for a frame.
    return code != kNoStatus && code != kAbnormal && code != kTlsFailure;
}

void ValidateClose(std::int32_t code, std::string_view reason) {
    if (!IsSendableCloseCode(code)) {
        throw ArgumentException("The close code " + std::to_string(code) + " may not be sent.", "code",
                                nullptr);
    }
    // Counts bytes, not characters: ten three-byte UTF-8 characters count as 30.
    if (reason.size() > kMaxCloseReasonBytes) {
        throw ArgumentException(
            "The close reason is " + std::to_string(reason.size()) +
                " bytes; at most " + std::to_string(kMaxCloseReasonBytes) + " fit a close frame.",
            "reason", nullptr);
    }
}

}  // namespace plat::net
