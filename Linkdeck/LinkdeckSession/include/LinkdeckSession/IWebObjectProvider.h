#pragma once

// Hands out the web-object dictionary: the names script sees, each bound to its native object.

#include <plat/jsengine/NativeObjectDictionary.h>

namespace LinkdeckSession {

class IWebObjectProvider {
public:
    IWebObjectProvider() = default;
    IWebObjectProvider(const IWebObjectProvider&) = delete;
    IWebObjectProvider& operator=(const IWebObjectProvider&) = delete;
    virtual ~IWebObjectProvider() = default;

    // A new dictionary on every call, mostly of the container's shared objects. Runs on the
    // UI thread (window) or the main dispatcher (background host). Any failure aborts it: no
    // partial dictionary is returned.
    [[nodiscard]] virtual plat::jsengine::NativeObjectDictionary Provide() = 0;
};

}  // namespace LinkdeckSession
