#include "LinkdeckPwa/WebObjects/App/AppPropertiesProvider.h"

#include <plat/ioc/Resolver.h>

#include <utility>
#include <vector>

#include "LinkdeckPwa/WebObjects/DataStructures/ObjectDictionaryFactory.h"

namespace LinkdeckPwa::WebObjects::App {

AppPropertiesProvider::AppPropertiesProvider(const std::map<std::string, std::string>& props)
    : props_(DataStructures::ObjectDictionaryFactory::CreateFromDictionary(
          std::vector<std::pair<std::string, std::string>>(props.begin(), props.end()))) {}

std::shared_ptr<AppPropertiesProvider> AppPropertiesProvider::CreateAppPropertiesProvider(
    const std::map<std::string, std::string>& props) {
    return std::make_shared<AppPropertiesProvider>(props);
}

std::shared_ptr<AppPropertiesProvider> AppPropertiesProvider::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<AppPropertiesProvider>(resolver.Value<std::map<std::string, std::string>>("props"));
}

}  // namespace LinkdeckPwa::WebObjects::App
