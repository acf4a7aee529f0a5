#pragma once

// Typed access to one set of the app's local settings.
//
// Get converts the stored value to the requested type (see SettingConversion.h); a conversion
// that fails reaches the caller. Set never fails towards the caller: a refused or failed
// write is logged and the old value stays.
//
// The typed members are templates over a small virtual core that a test fakes. Safe from any
// thread as far as the store is; this interface adds no lock.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Common/LocalSettings/SettingConversion.h"
#include "plat/Exception.h"
#include "plat/appmodel/PropertyValue.h"

namespace Brindlewave::LocalSettings {

class ILocalSettings {
public:
    ILocalSettings() = default;
    ILocalSettings(const ILocalSettings&) = delete;
    ILocalSettings& operator=(const ILocalSettings&) = delete;
    virtual ~ILocalSettings() = default;

    // The value under `key` as T; a plat::Exception "couldn't get val." when it is absent.
    template <typename T>
    [[nodiscard]] T Get(std::string_view key) {
        auto stored = Lookup(key);
        if (!stored) {
            throw plat::Exception("couldn't get val.");
        }
        return ConvertSetting<T>(*stored);
    }

    // The value under `key` as T, or `defaultVal` when it is absent.
    template <typename T>
    [[nodiscard]] T Get(std::string_view key, T defaultVal) {
        auto stored = Lookup(key);
        if (!stored) {
            return defaultVal;
        }
        return ConvertSetting<T>(*stored);
    }

    // Stores `val` (of one of the setting kinds; a text literal is stored as text) under
    // `key`, replacing any earlier value.
    template <typename T>
    void Set(std::string_view key, T val) {
        Store(key, [&val] { return plat::appmodel::PropertyValue(val); });
    }

    // True when a value was removed.
    virtual bool Remove(std::string_view key) = 0;
    // A snapshot of every key at the call.
    [[nodiscard]] virtual std::vector<std::string> Keys() = 0;

protected:
    [[nodiscard]] virtual std::optional<plat::appmodel::PropertyValue> Lookup(
        std::string_view key) = 0;
    // Stores what `make` returns; any failure (of `make` too) is the implementation's to log.
    virtual void Store(std::string_view key,
                       const std::function<plat::appmodel::PropertyValue()>& make) = 0;
};

}  // namespace Brindlewave::LocalSettings
