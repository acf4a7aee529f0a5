#include "LinkdeckSession/WebObjectProvider.h"

#include <charconv>
#include <string>

#include <plat/Exception.h>

#include "LinkdeckSession/Configuration/BuildConfig.h"
#include "LinkdeckSession/Resources.h"
#include "LinkdeckSession/WebObjects/WebObjectsFactory.h"

namespace LinkdeckSession {

WebObjectProvider::WebObjectProvider(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory)
    : _classFactory(std::move(classFactory)) {}

std::shared_ptr<WebObjectProvider> WebObjectProvider::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<WebObjectProvider>(resolver.Component<Brindlewave::Factory::IClassFactory>("classFactory"));
}

std::int32_t WebObjectProvider::ParseApiVersion(std::string_view name, std::string_view text) {
    std::int32_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        throw plat::FormatException("The resource " + std::string(name) + " is not a decimal number: '" +
                                    std::string(text) + "'");
    }
    return value;
}

plat::jsengine::NativeObjectDictionary WebObjectProvider::Provide() {
    const WebObjects::ApiVersion version{
        ParseApiVersion(kApiVersionMajor, ResourcesFixed::GetString(kApiVersionMajor)),
        ParseApiVersion(kApiVersionMinor, ResourcesFixed::GetString(kApiVersionMinor))};
    const WebObjects::ResourceMaps resources{std::string(Resources::kResources), std::string(Resources::kResourcesFixed),
                                             std::string(Resources::kResourcesZelvan),
                                             std::string(Resources::kResourcesZelvanFixed)};
    return _classFactory->Resolve<WebObjects::WebObjectsFactory>()->CreateWebObjects(
        Configuration::BuildConfig::Instance()->Features(), resources, version);
}

}  // namespace LinkdeckSession
