#pragma once

// The page's persistent key-value store of text values. Every instance over one store sees
// what another stored, also after a restart.

#include <string>

namespace LinkdeckPwa::WebObjects::LocalStorage {

class ILocalStorage {
public:
    virtual ~ILocalStorage() = default;

    // True exactly when a value is stored under `key`.
    [[nodiscard]] virtual bool HasKey(const std::string& key) = 0;
    // The text stored under `key`.
    [[nodiscard]] virtual std::string GetItem(const std::string& key) = 0;
    // Stores `value` under `key`, replacing an earlier value.
    virtual void SetItem(const std::string& key, const std::string& value) = 0;
};

}  // namespace LinkdeckPwa::WebObjects::LocalStorage
