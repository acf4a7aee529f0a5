#pragma once

// The background script as the session drives it: started with the web objects, fed the
// window's messages, halted (its timers and polyfills detached) when the session stops, and
// stopped (the engine released) when it is torn down.

#include "plat/Task.h"
#include "plat/ValueSet.h"
#include "plat/jsengine/NativeObjectDictionary.h"

namespace BackgroundWork::JsContainer {

class IJsController {
public:
    IJsController() = default;
    IJsController(const IJsController&) = delete;
    IJsController& operator=(const IJsController&) = delete;
    virtual ~IJsController() = default;

    // Runs the script with `webObjects` as its globals; fails as the engine's start fails.
    [[nodiscard]] virtual plat::Task<void> Start(plat::jsengine::NativeObjectDictionary webObjects) = 0;
    // Hands one message from the window to its handler; never fails.
    [[nodiscard]] virtual plat::Task<void> OnEvent(plat::ValueSet message) = 0;
    [[nodiscard]] virtual plat::Task<void> Halt() = 0;
    [[nodiscard]] virtual plat::Task<void> Stop() = 0;
};

}  // namespace BackgroundWork::JsContainer
