#pragma once

// A pipe that also sends with an answer, and receives messages that it answers.

#include <functional>

#include "Common/Ipc/IIpcClientPipe.h"
#include "plat/Event.h"

namespace Brindlewave::Ipc {

// Answers one received message; completes when the answer has been sent.
using Respond = std::function<plat::Task<void>(plat::ValueSet answer)>;

class IIpcDuplexPipe : public IIpcClientPipe {
public:
    using MessageReceivedEvent = plat::Event<const plat::ValueSet&, const Respond&>;

    // Completes with the peer's answer.
    [[nodiscard]] virtual plat::Task<plat::ValueSet> SendMessageWithResult(
        plat::ValueSet message) = 0;
    // Each received message with the function that answers it. Raised on the thread the pipe
    // documents; handlers may add or remove handlers from any thread.
    [[nodiscard]] virtual MessageReceivedEvent& MessageReceived() = 0;
};

}  // namespace Brindlewave::Ipc
