#pragma once

// Hands a key-value message from the window process to the background worker of the background
// task host ("__type" 0: a push notification under "notification"; 1: a toast activation under
// "activationData", with the user's input beside it; 2: a phone-call activation).
//
// Threads: any.

#include "plat/Task.h"
#include "plat/ValueSet.h"

namespace LinkdeckSession::Background {

class IBackgroundTaskController {
public:
    IBackgroundTaskController() = default;
    IBackgroundTaskController(const IBackgroundTaskController&) = delete;
    IBackgroundTaskController& operator=(const IBackgroundTaskController&) = delete;
    virtual ~IBackgroundTaskController() = default;

    // Completes when the message has been handed over.
    [[nodiscard]] virtual plat::Task<void> Send(plat::ValueSet message) = 0;
};

}  // namespace LinkdeckSession::Background
