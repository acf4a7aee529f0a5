#include "LinkdeckBtPwa/WebObjects/Drivers/DriverUpdater.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "DriverPipes.h"

namespace LinkdeckBtPwa::WebObjects::Drivers {
namespace {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using Pipe = DriverPipe<DriverUpdater>;

}  // namespace

std::shared_ptr<DriverUpdater> DriverUpdater::Create() { return std::make_shared<DriverUpdater>(); }

std::shared_ptr<DriverUpdater> DriverUpdater::Create(plat::ioc::Resolver&) { return Create(); }

void DriverUpdater::SetPipe(std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> pipe) {
    Pipe::Set(std::move(pipe));
}

plat::Task<bool> DriverUpdater::UpdateBtDrivers() {
    Logger::LogFunction("UpdateBtDrivers");
    const auto pipe = Pipe::Get();
    if (!pipe) {
        Logger::Log(level_enum::err, "No pipe", "UpdateBtDrivers");
        co_return false;
    }
    try {
        plat::ValueSet request;
        request.Insert("class", "BtDriverUpdateUtils");
        request.Insert("function", "UpdateBtDrivers");
        const auto reply = co_await pipe->SendMessageWithResult(std::move(request));
        const bool result = reply.At("Result").AsBool();
        Logger::Log(fmt::format("Result is {0}", result ? "True" : "False"), "UpdateBtDrivers");
        co_return result;
    } catch (...) {
        Logger::Log(level_enum::err, "ex=" + ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "UpdateBtDrivers");
    }
    co_return false;
}

}  // namespace LinkdeckBtPwa::WebObjects::Drivers
