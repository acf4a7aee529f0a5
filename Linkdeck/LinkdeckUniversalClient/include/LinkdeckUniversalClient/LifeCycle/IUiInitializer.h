#pragma once

// The window's UI as the start-up chain brings it up and down: the loading page, then the
// page that hosts the web application.
//
// Threads: callable from any thread; the work runs on the main dispatcher (the UI thread)
// and each task completes once it ran there.

#include "plat/Task.h"

namespace LinkdeckUniversalClient::LifeCycle {

class IUiInitializer {
public:
    IUiInitializer() = default;
    IUiInitializer(const IUiInitializer&) = delete;
    IUiInitializer& operator=(const IUiInitializer&) = delete;
    virtual ~IUiInitializer() = default;

    [[nodiscard]] virtual plat::Task<void> Init() = 0;
    [[nodiscard]] virtual plat::Task<void> TearDown() = 0;
};

}  // namespace LinkdeckUniversalClient::LifeCycle
