#pragma once

// Makes a test's UI loop the process's main dispatcher for a scope, the way the window process
// does: a core-thread dispatcher over the window's core dispatcher.

#include <memory>

#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/Threading/CoreThreadDispatcher.h"
#include "plat/EventLoop.h"
#include "plat/ui/CoreDispatcher.h"

namespace LinkdeckPwa::Testing {

class ScopedMainDispatcher {
public:
    explicit ScopedMainDispatcher(std::shared_ptr<Brindlewave::Threading::IDispatcher> dispatcher)
        : previous_(Brindlewave::Threading::MainThreadDispatcher::Dispatcher()) {
        Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(std::move(dispatcher));
    }
    explicit ScopedMainDispatcher(plat::EventLoop& ui)
        : ScopedMainDispatcher(std::make_shared<Brindlewave::Threading::CoreThreadDispatcher>(
              std::make_shared<plat::ui::CoreDispatcher>(ui.Context()))) {}
    ~ScopedMainDispatcher() {
        Brindlewave::Threading::MainThreadDispatcher::SetDispatcher(std::move(previous_));
    }
    ScopedMainDispatcher(const ScopedMainDispatcher&) = delete;
    ScopedMainDispatcher& operator=(const ScopedMainDispatcher&) = delete;

private:
    std::shared_ptr<Brindlewave::Threading::IDispatcher> previous_;
};

}  // namespace LinkdeckPwa::Testing
