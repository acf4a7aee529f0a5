#pragma once

// One request another app sent, with the channel its answer goes back on. Both are fixed at
// construction; the answer may be sent from any thread, once the page has one.

#include <memory>

#include "Common/Ipc/IIpcDuplexPipe.h"
#include "LinkdeckPwa/WebObjects/ObjectDictionary.h"
#include "plat/Task.h"
#include "plat/ValueSet.h"

namespace LinkdeckPwa::ExternalAppCommunication {

class AppServiceRequestWrapper {
public:
    AppServiceRequestWrapper(plat::ValueSet message, Brindlewave::Ipc::Respond respond)
        : message_(std::move(message)), respond_(std::move(respond)) {}

    [[nodiscard]] const plat::ValueSet& Message() const noexcept { return message_; }
    // The request as a new dictionary.
    [[nodiscard]] std::shared_ptr<WebObjects::ObjectDictionary> GetMessage() const;
    // True once the answer went out; a failure to send it is logged and gives false.
    plat::Task<bool> SendResponse(std::shared_ptr<WebObjects::ObjectDictionary> response);
    plat::Task<bool> SendResponse(plat::ValueSet response);

private:
    const plat::ValueSet message_;
    const Brindlewave::Ipc::Respond respond_;
};

}  // namespace LinkdeckPwa::ExternalAppCommunication
