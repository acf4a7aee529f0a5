#pragma once

// The session's string-resource maps, and the fixed strings (keys, environment names) read
// from them. The maps are opened view-independently, so the background host reads them too.

#include <string>
#include <string_view>

namespace LinkdeckSession {

class Resources {
public:
    Resources() = delete;

    static constexpr std::string_view kResources = "LinkdeckSession/Resources";
    static constexpr std::string_view kResourcesFixed = "LinkdeckSession/Resources_Fixed";
    static constexpr std::string_view kResourcesZelvan = "LinkdeckSession/Resources_Zelvan";
    static constexpr std::string_view kResourcesZelvanFixed = "LinkdeckSession/Resources_Zelvan_Fixed";
};

class ResourcesFixed {
public:
    ResourcesFixed() = delete;

    // `name` from the edition's fixed map; when that has none (or an empty one), from the
    // common fixed map, possibly "".
    [[nodiscard]] static std::string GetString(std::string_view name);
};

}  // namespace LinkdeckSession
