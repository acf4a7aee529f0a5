#pragma once

// One received app-service request, held (with its deferral) until it is answered.

#include <atomic>
#include <memory>

#include "plat/Task.h"
#include "plat/ValueSet.h"
#include "plat/appmodel/AppServiceConnection.h"

namespace Brindlewave::AppService {

class AppServiceIncomingRequestWrapper final {
public:
    // Takes the request and a deferral of it.
    explicit AppServiceIncomingRequestWrapper(
        const std::shared_ptr<plat::appmodel::AppServiceRequestReceivedEventArgs>& args);

    [[nodiscard]] const plat::ValueSet& Message() const noexcept;

    // Sends the answer, then completes the deferral (whatever the outcome). A second call
    // fails with AppServiceException(InternalError) and sends nothing; a failed send or a
    // status other than Success fails with CommunicationError. Each is logged at err.
    [[nodiscard]] plat::Task<void> SendResponse(plat::ValueSet response);

private:
    std::shared_ptr<plat::appmodel::AppServiceRequest> _request;
    std::shared_ptr<plat::appmodel::AppServiceDeferral> _deferral;
    std::atomic<bool> _gotRespone{false};
};

}  // namespace Brindlewave::AppService
