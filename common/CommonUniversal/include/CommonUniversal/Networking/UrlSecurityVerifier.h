#pragma once

#include <string_view>

namespace Brindlewave::Networking {

class UrlSecurityVerifier {
public:
    UrlSecurityVerifier() = delete;

    // False for a relative URI (no scheme); otherwise true exactly when the text starts with
    // "https://" or "wss://", letters compared without regard to case.
    [[nodiscard]] static bool IsSecure(std::string_view uri);
};

}  // namespace Brindlewave::Networking
