/*
 * Sets up the main dispatcher through an injectable function and remembers having done so, so
 * repeated calls to Init on one object are harmless.
 */
#include "LinkdeckUniversalClient/LifeCycle/BackgroundInitializer.h"

#include <utility>

#include "Common/Logging/Logger.h"
#include "LinkdeckUniversalClient/LifeCycle/MainDispatcherInitializer.h"

namespace LinkdeckUniversalClient::LifeCycle {

// An empty function selects the default, which puts a core-thread dispatcher in place.
BackgroundInitializer::BackgroundInitializer(std::function<void()> initMainDispatcher)
    : _initMainDispatcher(initMainDispatcher
                              ? std::move(initMainDispatcher)
                              : [] { (void)MainDispatcherInitializer::EnsureCoreThreadDispatcher(); }) {}

plat::Task<void> BackgroundInitializer::Init() {
    if (!_initialized) {
        Brindlewave::UiCommon::Logger::LogFunction("Init");
        _initMainDispatcher();
        // Set after the call, so if it throws, the next Init tries again.
        _initialized = true;
    }
    co_return;
}

}  // namespace LinkdeckUniversalClient::LifeCycle
