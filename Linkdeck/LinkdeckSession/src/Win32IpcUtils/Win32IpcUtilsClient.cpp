#include "LinkdeckSession/Win32IpcUtils/Win32IpcUtilsClient.h"

#include <exception>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "plat/Exception.h"

namespace LinkdeckSession::Win32IpcUtils {

using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

Win32IpcUtilsClient::Win32IpcUtilsClient(std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> pipe)
    : _pipe(std::move(pipe)) {}

std::shared_ptr<Win32IpcUtilsClient> Win32IpcUtilsClient::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<Win32IpcUtilsClient>(resolver.Component<Brindlewave::Ipc::IIpcDuplexPipe>("pipe"));
}

plat::Task<void> Win32IpcUtilsClient::KillProcess(std::int32_t processId) {
    plat::ValueSet request;
    request.Insert(std::string(kClassKey), plat::Value(std::string(kClassName)));
    request.Insert(std::string(kFunctionKey), plat::Value(std::string(kKillProcess)));
    request.Insert(std::string(kParam1Key), plat::Value(processId));
    // The pipe lives as long as the container; the copy keeps it through the await.
    const auto pipe = _pipe;
    try {
        const auto reply = co_await pipe->SendMessageWithResult(std::move(request));
        const auto* result = reply.Find(kResultKey);
        if (result == nullptr || result->Kind() != plat::ValueKind::Bool) {
            throw plat::FormatException("no Boolean \"Result\" in the answer");
        }
        Logger::Log(fmt::format("Result={0}", result->AsBool() ? "True" : "False"));
    } catch (const std::exception& e) {
        Logger::Log(level_enum::err, std::string("failed killing process: ") + e.what());
    }
}

}  // namespace LinkdeckSession::Win32IpcUtils
