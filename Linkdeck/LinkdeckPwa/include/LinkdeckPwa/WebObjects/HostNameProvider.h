#pragma once

// The computer's name as the network knows it.

#include <optional>
#include <string>

namespace LinkdeckPwa::WebObjects {

class HostNameProvider {
public:
    // The first domain-name host name, or none.
    [[nodiscard]] std::optional<std::string> GetHostName() const;
};

}  // namespace LinkdeckPwa::WebObjects
