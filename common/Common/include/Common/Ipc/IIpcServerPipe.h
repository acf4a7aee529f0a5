/*
 * Abstract base for message sources: handlers get each message by const reference, with no
 * function to reply through.
 */
#pragma once

// A pipe that only receives (no answers).

#include "plat/Event.h"
#include "plat/ValueSet.h"

namespace Brindlewave::Ipc {

class IIpcServerPipe {
public:
    using MessageReceivedEvent = plat::Event<const plat::ValueSet&>;

    IIpcServerPipe() = default;
    IIpcServerPipe(const IIpcServerPipe&) = delete;
    IIpcServerPipe& operator=(const IIpcServerPipe&) = delete;
    virtual ~IIpcServerPipe() = default;

    // Returned by reference so that handlers subscribe to the implementation's event, not a copy.
    [[nodiscard]] virtual MessageReceivedEvent& MessageReceived() = 0;
};

}  // namespace Brindlewave::Ipc
