#include "CommonUniversal/AppService/AppServiceIncomingRequestWrapper.h"

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "CommonUniversal/AppService/AppServiceError.h"

namespace Brindlewave::AppService {

using Errors::ExceptionUtils;
using plat::appmodel::AppServiceResponseStatus;
using UiCommon::level_enum;
using UiCommon::Logger;

namespace {

plat::Task<void> Respond(std::shared_ptr<plat::appmodel::AppServiceRequest> request,
                         std::shared_ptr<plat::appmodel::AppServiceDeferral> deferral,
                         plat::ValueSet response) {
    auto status = AppServiceResponseStatus::Failure;
    std::exception_ptr failure;
    try {
        status = co_await request->SendResponseAsync(std::move(response));
    } catch (...) {
        failure = std::current_exception();
    }
    deferral->Complete();
    if (failure) {
        Logger::Log(level_enum::err, "ex=" + ExceptionUtils::ToStringNoStack(failure),
                    "SendResponse");
        throw AppServiceException(AppServiceError::CommunicationError);
    }
    if (status != AppServiceResponseStatus::Success) {
        Logger::Log(level_enum::err, fmt::format("status={0}", plat::appmodel::ToString(status)),
                    "SendResponse");
        throw AppServiceException(AppServiceError::CommunicationError);
    }
}

}  // namespace

AppServiceIncomingRequestWrapper::AppServiceIncomingRequestWrapper(
    const std::shared_ptr<plat::appmodel::AppServiceRequestReceivedEventArgs>& args)
    : _request(args->Request()), _deferral(args->GetDeferral()) {}

const plat::ValueSet& AppServiceIncomingRequestWrapper::Message() const noexcept {
    return _request->Message();
}

plat::Task<void> AppServiceIncomingRequestWrapper::SendResponse(plat::ValueSet response) {
    if (_gotRespone.exchange(true)) {
        Logger::Log(level_enum::err, "response already sent", "SendResponse");
        return plat::FromException(AppServiceException(AppServiceError::InternalError));
    }
    return Respond(_request, _deferral, std::move(response));
}

}  // namespace Brindlewave::AppService
