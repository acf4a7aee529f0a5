#pragma once

#include <memory>

#include "plat/Exception.h"
#include "plat/SyncContext.h"

namespace LinkdeckPwa::WebObjects::Disk {

// The constructing thread's context, where the object's posted operations run.
inline std::shared_ptr<plat::SyncContext> RequireSyncContext() {
    auto context = plat::SyncContext::Current();
    if (!context) throw plat::InvalidOperationException("This object needs a thread with a SyncContext.");
    return context;
}

}  // namespace LinkdeckPwa::WebObjects::Disk
