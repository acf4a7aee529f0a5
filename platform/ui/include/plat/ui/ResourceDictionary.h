#pragma once

// The application's resources by key. Only colours are kept. The system's colours are
// present from the start with fixed values (Linux has no system theme to read them from);
// tests may replace or remove them. Thread-safe.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "plat/ui/Color.h"

namespace plat::ui {

class ResourceDictionary {
public:
    // The window background of the system's high-contrast theme.
    static constexpr const char* kSystemColorWindowColor = "SystemColorWindowColor";
    static constexpr Color kDefaultSystemWindowColor{255, 0, 0, 0};

    ResourceDictionary();

    // Throws ArgumentException naming the key when there is no colour under it.
    [[nodiscard]] Color GetColor(std::string_view key) const;
    [[nodiscard]] std::optional<Color> TryGetColor(std::string_view key) const;
    void SetColor(std::string key, Color color);
    // True when the key was there.
    bool Remove(std::string_view key);

private:
    mutable std::mutex mutex_;
    std::map<std::string, Color, std::less<>> colors_;
};

}  // namespace plat::ui
