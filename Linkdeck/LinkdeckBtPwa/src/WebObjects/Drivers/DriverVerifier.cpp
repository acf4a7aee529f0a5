#include "LinkdeckBtPwa/WebObjects/Drivers/DriverVerifier.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Ipc/IpcExtensions.h"
#include "DriverPipes.h"
#include "plat/Exception.h"

namespace LinkdeckBtPwa::WebObjects::Drivers {
namespace {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using Pipe = DriverPipe<DriverVerifier>;

}  // namespace

std::shared_ptr<DriverVerifier> DriverVerifier::Create() { return std::make_shared<DriverVerifier>(); }

std::shared_ptr<DriverVerifier> DriverVerifier::Create(plat::ioc::Resolver&) { return Create(); }

void DriverVerifier::SetPipe(std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> pipe) {
    Pipe::Set(std::move(pipe));
}

plat::Task<std::int32_t> DriverVerifier::VerifyDriver(std::optional<std::string> driverName) {
    Logger::LogFunction("VerifyDriver");
    const auto pipe = Pipe::Get();
    if (!pipe) {
        Logger::Log(level_enum::err, "Pipe not set", "VerifyDriver");
        co_return kNoAnswer;
    }
    try {
        if (!driverName) {
            throw plat::ArgumentNullException("driverName");
        }
        plat::ValueSet request;
        request.Insert("class", "DriverVerifier");
        request.Insert("function", "VerifyDriver");
        request.Insert("param1", Brindlewave::Ipc::IpcExtensions::TypedParameter("System.String", *driverName));
        const auto reply = co_await pipe->SendMessageWithResult(std::move(request));
        const auto* result = reply.Find("Result");
        if (result == nullptr) {
            co_return kNoAnswer;
        }
        const auto value = result->AsInt32();
        Logger::Log(fmt::format("Result={0}", value), "VerifyDriver");
        co_return value;
    } catch (...) {
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(std::current_exception()), "VerifyDriver");
    }
    co_return kNoAnswer;
}

}  // namespace LinkdeckBtPwa::WebObjects::Drivers
