#pragma once

// Hands a key-value message from the window process to the background task host ("__type" 0:
// a push notification under "notification"; 1: a toast activation under "activationData",
// with the user's input beside it). Callers rely only on the completion.

#include <plat/Task.h>
#include <plat/ValueSet.h>

namespace LinkdeckSession::Background {

class IBackgroundTaskController {
public:
    IBackgroundTaskController() = default;
    IBackgroundTaskController(const IBackgroundTaskController&) = delete;
    IBackgroundTaskController& operator=(const IBackgroundTaskController&) = delete;
    virtual ~IBackgroundTaskController() = default;

    [[nodiscard]] virtual plat::Task<void> Send(plat::ValueSet message) = 0;
};

}  // namespace LinkdeckSession::Background
