#pragma once

// Names of the window process's components that others bind to by name.

#include <string_view>

namespace LinkdeckUniversalClient::Container {

class b {
public:
    b() = delete;

    // The desktop companion's app-service pipe.
    static constexpr std::string_view AppServiceDesktop = "appservice.desktop";
    // The life-cycle app service: its pipe, the two-phase pipe over it and its consumer.
    static constexpr std::string_view AppServiceLifecycle = "appservice.lifecycle";
    static constexpr std::string_view AppServiceLifecycleAsync = "appservice.lifecycle.async";
    static constexpr std::string_view AppServiceLifecycleConsumer = "appservice.lifecycle.consumer";
};

}  // namespace LinkdeckUniversalClient::Container
