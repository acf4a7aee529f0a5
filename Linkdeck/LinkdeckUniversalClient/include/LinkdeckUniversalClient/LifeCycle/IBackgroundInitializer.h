#pragma once

// What a background activation of the window process needs before its task is handled.
//
// Threads: called on the UI thread.

#include "plat/Task.h"

namespace LinkdeckUniversalClient::LifeCycle {

class IBackgroundInitializer {
public:
    IBackgroundInitializer() = default;
    IBackgroundInitializer(const IBackgroundInitializer&) = delete;
    IBackgroundInitializer& operator=(const IBackgroundInitializer&) = delete;
    virtual ~IBackgroundInitializer() = default;

    [[nodiscard]] virtual plat::Task<void> Init() = 0;
};

}  // namespace LinkdeckUniversalClient::LifeCycle
