#pragma once

// Assembles the web-object dictionary from its parts, in a fixed order: the common objects,
// the Bluetooth objects, then the notification objects (with Sms or AppNotifications) and the
// media-share objects (with MediaTab or ShareFeed). A name that two parts both hand out aborts
// the whole assembly.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <plat/ioc/Resolver.h>
#include <plat/jsengine/NativeObjectDictionary.h>

#include "LinkdeckPwa/Feature.h"

namespace LinkdeckSession::WebObjects {

// The resource maps the common objects read, in the order the resource provider takes them.
struct ResourceMaps {
    std::string plain;
    std::string fixed;
    std::string flavored;
    std::string flavoredFixed;
};

struct ApiVersion {
    std::int32_t major = 0;
    std::int32_t minor = 0;
};

class WebObjectsFactory {
public:
    using Part = std::function<plat::jsengine::NativeObjectDictionary()>;

    // The four parts; a part whose features are off is never asked.
    struct Parts {
        Part common;
        Part bluetooth;
        Part notifications;
        Part mediaShare;
    };
    // What CreateWebObjects asks of the part factories, given its arguments.
    using PartsSource = std::function<Parts(const ResourceMaps&, ApiVersion)>;

    explicit WebObjectsFactory(PartsSource parts);
    // Over the container's part factories.
    [[nodiscard]] static std::shared_ptr<WebObjectsFactory> Create(plat::ioc::Resolver& resolver);

    // Logs "Creating web objects" and "Web objects created". Throws plat::ArgumentException on
    // a repeated name, and whatever a part throws.
    [[nodiscard]] plat::jsengine::NativeObjectDictionary CreateWebObjects(
        const std::vector<LinkdeckPwa::Feature>& features, const ResourceMaps& resources, ApiVersion version);

    // Copies `from`'s entries into `into` in order; a name already present throws.
    static void AddAll(plat::jsengine::NativeObjectDictionary& into, const plat::jsengine::NativeObjectDictionary& from);

private:
    const PartsSource _parts;
};

}  // namespace LinkdeckSession::WebObjects
