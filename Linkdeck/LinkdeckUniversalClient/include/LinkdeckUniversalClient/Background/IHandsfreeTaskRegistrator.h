#pragma once

// Registers the three phone-call trigger tasks of hands-free calling (unregistering them first).
// `useCallApi` is the hands-free configuration's choice of the calls contract.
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

    [[nodiscard]] virtual plat::Task<void> RegisterHandsfreeTasks(bool useCallApi) = 0;
};

}  // namespace LinkdeckUniversalClient::Background
