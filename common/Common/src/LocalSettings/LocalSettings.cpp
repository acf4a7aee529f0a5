#include "Common/LocalSettings/LocalSettings.h"

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Patterns/Singleton.h"

namespace Brindlewave::LocalSettings {

using UiCommon::Logger;

LocalSettings::LocalSettings(std::shared_ptr<plat::appmodel::IPropertySet> propertySet)
    : _propertySet(std::move(propertySet)) {
    if (!_propertySet) {
        throw plat::ArgumentNullException("LocalSettings needs a property set.");
    }
}

std::shared_ptr<LocalSettings> LocalSettings::Instance() {
    return Patterns::Singleton<LocalSettings>::Instance();
}

std::shared_ptr<plat::appmodel::IPropertySet> LocalSettings::PropertySet() const {
    if (_propertySet) {
        return _propertySet;
    }
    return plat::appmodel::ApplicationData::LocalSettings()->Values();
}

std::optional<plat::appmodel::PropertyValue> LocalSettings::Lookup(std::string_view key) {
    return PropertySet()->Lookup(key);
}

void LocalSettings::Store(std::string_view key,
                          const std::function<plat::appmodel::PropertyValue()>& make) {
    try {
        PropertySet()->Insert(key, make());
    } catch (...) {
        Logger::Log("key=" + std::string(key) +
                        ", ex=" + Errors::ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "Set");
    }
}

bool LocalSettings::Remove(std::string_view key) {
    return PropertySet()->Remove(key);
}

std::vector<std::string> LocalSettings::Keys() {
    return PropertySet()->Keys();
}

}  // namespace Brindlewave::LocalSettings
