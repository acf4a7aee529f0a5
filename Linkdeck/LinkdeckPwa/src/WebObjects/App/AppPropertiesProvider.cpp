#include "LinkdeckPwa/WebObjects/App/AppPropertiesProvider.h"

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

}  // namespace LinkdeckPwa::WebObjects::App
