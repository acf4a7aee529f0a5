#pragma once

// Registers the three phone-call trigger tasks of hands-free calling (unregistering them first).
//
// Threads: any.

#include "plat/Task.h"

namespace LinkdeckUniversalClient::Background {

class IHandsfreeTaskRegistrator {
public:
    IHandsfreeTaskRegistrator() = default;
    IHandsfreeTaskRegistrator(const IHandsfreeTaskRegistrator&) = delete;
    IHandsfreeTaskRegistrator& operator=(const IHandsfreeTaskRegistrator&) = delete;
    virtual ~IHandsfreeTaskRegistrator() = default;

    [[nodiscard]] virtual plat::Task<void> RegisterHandsfreeTasks() = 0;
};

}  // namespace LinkdeckUniversalClient::Background
