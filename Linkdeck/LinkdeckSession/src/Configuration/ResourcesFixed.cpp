#include "LinkdeckSession/Resources.h"

#include "LinkdeckPwa/WebObjects/ResourceProvider.h"

namespace LinkdeckSession {

std::string ResourcesFixed::GetString(std::string_view name) {
    const LinkdeckPwa::WebObjects::ResourceProvider provider{
        std::string{Resources::kResources}, std::string{Resources::kResourcesFixed},
        std::string{Resources::kResourcesZelvan}, std::string{Resources::kResourcesZelvanFixed}};
    return provider.GetFixedString(std::string(name));
}

}  // namespace LinkdeckSession
