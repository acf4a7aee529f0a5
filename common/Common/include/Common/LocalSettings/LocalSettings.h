#pragma once

// ILocalSettings over the platform's local settings: by default the root values of the
// process's settings (`ApplicationData::LocalSettings()`, looked up on every call, so a store
// installed later is followed), or a property set handed to it (the values of a named
// container). It caches nothing.

#include <memory>

#include "Common/LocalSettings/ILocalSettings.h"
#include "plat/appmodel/LocalSettings.h"

namespace Brindlewave::LocalSettings {

class LocalSettings : public ILocalSettings {
public:
    LocalSettings() = default;
    explicit LocalSettings(std::shared_ptr<plat::appmodel::IPropertySet> propertySet);

    // The process's shared instance over the root values (Patterns::Singleton).
    [[nodiscard]] static std::shared_ptr<LocalSettings> Instance();

    bool Remove(std::string_view key) override;
    [[nodiscard]] std::vector<std::string> Keys() override;

protected:
    [[nodiscard]] std::optional<plat::appmodel::PropertyValue> Lookup(
        std::string_view key) override;
    // Logs "key=<key>, ex=<ToStringNoStack>" instead of failing.
    void Store(std::string_view key,
               const std::function<plat::appmodel::PropertyValue()>& make) override;

private:
    [[nodiscard]] std::shared_ptr<plat::appmodel::IPropertySet> PropertySet() const;

    std::shared_ptr<plat::appmodel::IPropertySet> _propertySet;  // null: the current root's
};

}  // namespace Brindlewave::LocalSettings
