#pragma once

// Component names that more than one installer or factory refers to.

#include <string_view>

namespace LinkdeckSession::Container {

class ObjectNames {
public:
    ObjectNames() = delete;

    static constexpr std::string_view CipherPassthrough = "cipher.passthrough";
    static constexpr std::string_view ExternalAppServiceConsumer = "appservice.external.consumer";
    static constexpr std::string_view ExternalAppServicePipe = "appservice.external.pipe";
};

}  // namespace LinkdeckSession::Container
