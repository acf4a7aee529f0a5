#include "Common/Ipc/AsyncIpcMessageCoder.h"

#include "Common/Ipc/IpcExceptions.h"

namespace Brindlewave::Ipc {

using plat::ValueSet;

ValueSet AsyncIpcMessageCoder::BuildMessageRequest(ValueSet message) const {
    ValueSet request;
    request.Insert(std::string(Constants::Type), std::string(Constants::TypeMessage));
    request.Insert(std::string(Constants::Payload), std::move(message));
    return request;
}

ValueSet AsyncIpcMessageCoder::BuildMessageRequest(ValueSet message, std::int32_t id) const {
    auto request = BuildMessageRequest(std::move(message));
    request.Insert(std::string(Constants::Id), id);
    return request;
}

ValueSet AsyncIpcMessageCoder::BuildResultRequest(ValueSet result, std::int32_t id) const {
    ValueSet request;
    request.Insert(std::string(Constants::Type), std::string(Constants::TypeResult));
    request.Insert(std::string(Constants::Payload), std::move(result));
    request.Insert(std::string(Constants::Id), id);
    return request;
}

ValueSet AsyncIpcMessageCoder::BuildResponse(const ValueSet& request) const {
    ValueSet response;
    response.Insert(std::string(Constants::Status),
                    std::string(request.Contains(Constants::Type) ? Constants::StatusOk
                                                                  : Constants::StatusError));
    return response;
}

std::optional<ValueSet> AsyncIpcMessageCoder::TryParseMessage(const ValueSet& request) const {
    return TryParse(request, Constants::TypeMessage);
}

std::optional<ValueSet> AsyncIpcMessageCoder::TryParseResult(const ValueSet& request) const {
    return TryParse(request, Constants::TypeResult);
}

std::optional<std::int32_t> AsyncIpcMessageCoder::TryGetIdFromRequest(
    const ValueSet& request) const {
    if (!request.Contains(Constants::Id)) {
        return std::nullopt;
    }
    return GetRequestValue<std::int32_t>(request, Constants::Id);
}

void AsyncIpcMessageCoder::ValidateResponse(const ValueSet& message) const {
    if (!message.Contains(Constants::Status)) {
        throw IpcException("Invalid response, no status");
    }
    const auto status = GetRequestValue<std::string>(message, Constants::Status);
    if (status != Constants::StatusOk) {
        throw IpcException("Invalid status=" + status);
    }
}

std::optional<ValueSet> AsyncIpcMessageCoder::TryParse(const ValueSet& request,
                                                       std::string_view type) const {
    if (GetRequestValue<std::string>(request, Constants::Type) != type) {
        return std::nullopt;
    }
    return GetRequestValue<ValueSet>(request, Constants::Payload);
}

}  // namespace Brindlewave::Ipc
