#include "LinkdeckSession/WebObjects/InitializedObjects.h"

namespace LinkdeckSession::WebObjects {

bool InitializedObjects::InitOnce(const std::shared_ptr<const void>& object, const std::function<void()>& init) {
    {
        std::lock_guard lock(mutex_);
        if (initialised_.contains(object.get())) {
            return false;
        }
    }
    init();
    std::lock_guard lock(mutex_);
    initialised_.insert(object.get());
    return true;
}

}  // namespace LinkdeckSession::WebObjects
