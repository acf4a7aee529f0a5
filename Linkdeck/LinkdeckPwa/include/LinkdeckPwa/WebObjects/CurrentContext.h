#pragma once

// Web objects that post their work to the thread they were built on take its context here.

#include <memory>
#include <string>

#include <plat/Exception.h>
#include <plat/SyncContext.h>

namespace LinkdeckPwa::WebObjects {

// The current SyncContext; plat::InvalidOperationException naming `owner` when there is none.
[[nodiscard]] inline std::shared_ptr<plat::SyncContext> RequireCurrentContext(const std::string& owner) {
    auto context = plat::SyncContext::Current();
    if (!context) {
        throw plat::InvalidOperationException(owner + " must be created on a thread with a SyncContext.");
    }
    return context;
}

}  // namespace LinkdeckPwa::WebObjects
