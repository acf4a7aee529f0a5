#pragma once

// A background activation of the window's process (no window yet, or none at all) needs only
// the main dispatcher; it is made once, by the first Init that succeeds.
//
// Threads: the UI thread.

#include <functional>

#include "LinkdeckUniversalClient/LifeCycle/IBackgroundInitializer.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckUniversalClient::LifeCycle {

class BackgroundInitializer final : public IBackgroundInitializer {
public:
    // `initMainDispatcher`: MainDispatcherInitializer's when empty.
    explicit BackgroundInitializer(std::function<void()> initMainDispatcher = {});

    // A failure reaches the caller; the next Init tries again.
    [[nodiscard]] plat::Task<void> Init() override;

private:
    const std::function<void()> _initMainDispatcher;
    bool _initialized = false;
};

}  // namespace LinkdeckUniversalClient::LifeCycle
