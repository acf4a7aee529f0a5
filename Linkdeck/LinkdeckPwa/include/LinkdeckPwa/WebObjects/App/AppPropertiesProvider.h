#pragma once

// A fixed set of environment properties for the page, made once.

#include <map>
#include <memory>
#include <string>

#include "LinkdeckPwa/WebObjects/ObjectDictionary.h"


namespace plat::ioc {
class Resolver;
}

namespace LinkdeckPwa::WebObjects::App {

class AppPropertiesProvider {
public:
    explicit AppPropertiesProvider(const std::map<std::string, std::string>& props);
    [[nodiscard]] static std::shared_ptr<AppPropertiesProvider> CreateAppPropertiesProvider(
        const std::map<std::string, std::string>& props);
    // From the component container, with the resolution's named arguments "props"
    // (std::map<std::string, std::string>).
    [[nodiscard]] static std::shared_ptr<AppPropertiesProvider> Create(plat::ioc::Resolver& resolver);

    // The same dictionary on every call.
    [[nodiscard]] std::shared_ptr<ObjectDictionary> GetAppProperties() const { return props_; }

private:
    std::shared_ptr<ObjectDictionary> props_;
};

}  // namespace LinkdeckPwa::WebObjects::App
