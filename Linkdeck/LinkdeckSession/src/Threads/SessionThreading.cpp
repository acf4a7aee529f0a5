#include "LinkdeckSession/Threads/SessionThreading.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"

namespace LinkdeckSession::Threads {
namespace {

using Brindlewave::Threading::DedicatedDispatcher;
using Brindlewave::Threading::IDispatcher;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

std::string Describe(const IDispatcher* dispatcher) {
    if (dispatcher == nullptr) {
        return "";
    }
    if (const auto* dedicated = dynamic_cast<const DedicatedDispatcher*>(dispatcher)) {
        return "DedicatedDispatcher " + dedicated->Name();
    }
    int status = 0;
    const char* mangled = typeid(*dispatcher).name();
    std::unique_ptr<char, decltype(&std::free)> readable(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return status == 0 && readable ? std::string(readable.get()) : std::string(mangled);
}

}  // namespace

std::shared_ptr<SessionThreading> SessionThreading::Create(plat::ioc::Resolver&) {
    return std::make_shared<SessionThreading>();
}

plat::Task<void> SessionThreading::WaitOnDispatcher(std::string name,
                                                    std::shared_ptr<IDispatcher> dispatcher) {
    Logger::Log("dispatcher for " + name + " is: " + Describe(dispatcher.get()),
                "WaitOnDispatcher");
    auto dedicated = std::dynamic_pointer_cast<DedicatedDispatcher>(dispatcher);
    if (!dedicated) {
        co_return;
    }
    if (dedicated->HasThreadAccess()) {
        Logger::Log("this method was called from the same thread of " + name +
                        " - not waiting to avoid deadlocks",
                    "WaitOnDispatcher");
        co_return;
    }
    Logger::Log("before waiting for " + name + " dispatcher idle", "WaitOnDispatcher");
    co_await dedicated->WaitForIdle();
    Logger::Log("after waiting for " + name + " dispatcher idle", "WaitOnDispatcher");
}

plat::Task<void> SessionThreading::WaitForIdle() {
    try {
        co_await WaitOnDispatcher(std::string(kBluetoothThread),
                                  Brindlewave::Bluetooth::Threading::BtThreading::Dispatcher());
        co_await WaitOnDispatcher(std::string(kMainThread),
                                  Brindlewave::Threading::MainThreadDispatcher::Dispatcher());
    } catch (const std::exception& failure) {
        Logger::Log(level_enum::err, std::string(" failed waiting on idle: ") + failure.what(),
                    "WaitForIdle");
    }
}

}  // namespace LinkdeckSession::Threads
