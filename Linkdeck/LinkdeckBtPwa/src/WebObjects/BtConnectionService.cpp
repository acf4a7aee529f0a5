#include "LinkdeckBtPwa/WebObjects/BtConnectionService.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "plat/Exception.h"

namespace LinkdeckBtPwa::WebObjects {
namespace {

using Brindlewave::Bluetooth::Threading::BtThreading;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using common::ProfileConnState;

const char* StatusName(plat::bluetooth::BluetoothConnectionStatus status) {
    return status == plat::bluetooth::BluetoothConnectionStatus::Connected ? "Connected"
                                                                           : "Disconnected";
}

}  // namespace

std::shared_ptr<BtConnectionService> BtConnectionService::Create() {
    return std::make_shared<BtConnectionService>();
}

std::shared_ptr<BtConnectionService> BtConnectionService::Create(plat::ioc::Resolver&) {
    return Create();
}

void BtConnectionService::Init(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory) {
    Logger::LogFunction();
    if (!classFactory) {
        throw plat::ArgumentNullException("classFactory");
    }
    _btDeviceFactory = classFactory->Resolve<Brindlewave::Bluetooth::IBtDeviceFactory>();
}

plat::Task<std::int32_t> BtConnectionService::SetOs(bool) {
    auto self = shared_from_this();
    co_await self->CleanUpOnBt("SetOs");
    co_return 0;
}

plat::Task<std::int32_t> BtConnectionService::Connect(std::string btPeerId) {
    Logger::LogFunction();
    auto self = shared_from_this();
    auto acquire = [self, btPeerId = std::move(btPeerId)]() -> plat::Task<void> {
        auto locked = [self, btPeerId] { return self->GetDeviceLogged(btPeerId); };
        return self->_lock.InvokeTaskLocked(std::move(locked), "Connect");
    };
    co_await BtThreading::PostAsync(std::move(acquire));
    DispatchStatus(self);
    co_return 0;
}

plat::Task<std::int32_t> BtConnectionService::Disconnect() {
    Logger::LogFunction("Disconnect");
    auto self = shared_from_this();
    co_await self->CleanUpOnBt("Disconnect");
    DispatchStatus(self);
    co_return 0;
}

plat::Task<std::int32_t> BtConnectionService::ForceDisconnect() {
    return Disconnect();
}

void BtConnectionService::Dispose() {
    auto self = shared_from_this();
    BtThreading::Post([self] { return self->_lock.InvokeLocked([self] { self->CleanUp(); }, "Dispose"); });
}

plat::Task<void> BtConnectionService::CleanUpOnBt(Brindlewave::UiCommon::Member caller) {
    auto self = shared_from_this();
    const std::string name(caller.Resolve(std::source_location::current()));
    auto cleanUp = [self, name] {
        return self->_lock.InvokeLocked([self] { self->CleanUp(); }, name);
    };
    return BtThreading::PostAsync(std::move(cleanUp));
}

plat::Task<void> BtConnectionService::GetDeviceLogged(std::string btPeerId) {
    try {
        co_await GetDevice(std::move(btPeerId));
    } catch (...) {
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "GetDevice");
    }
}

plat::Task<void> BtConnectionService::GetDevice(std::string btPeerId) {
    if (_btDevice.load()) {
        Logger::Log("ignoring, already got device");
        co_return;
    }
    {
        const std::lock_guard lock(_statusMutex);
        _lastStatus.reset();
    }
    if (!_btDeviceFactory) {
        throw plat::NullReferenceException("the device factory is not set");
    }
    auto device = co_await _btDeviceFactory->FromIdAsync(std::move(btPeerId));
    _btDevice.store(device);
    if (!device) {
        Logger::Log(level_enum::err, "Failed getting device", "GetDevice");
        co_return;
    }
    Logger::Log("Got device", "GetDevice");
    std::weak_ptr<BtConnectionService> weak = weak_from_this();
    _statusToken = device->ConnectionStatusChanged().Add([weak](const std::shared_ptr<DeviceProxy>&) {
        if (!weak.lock()) {
            return;
        }
        Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(
            [weak] {
                if (auto self = weak.lock()) {
                    DispatchStatus(std::move(self));
                }
            },
            true);
    });
}

void BtConnectionService::CleanUp() {
    Logger::LogFunction();
    if (auto device = _btDevice.exchange(nullptr)) {
        device->ConnectionStatusChanged().Remove(_statusToken);
        device->Dispose();
    }
}

plat::FireAndForget BtConnectionService::DispatchStatus(std::shared_ptr<BtConnectionService> self) {
    auto device = self->_btDevice.load();
    if (!device) {
        self->Raise(ProfileConnState::Disconnected);
        co_return;
    }
    std::optional<Status> status;
    try {
        status = co_await device->GetConnectionStatusAsync();
    } catch (...) {
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "DispatchStatus");
    }
    if (!status) {
        co_return;
    }
    std::optional<Status> last;
    bool changed = false;
    {
        const std::lock_guard lock(self->_statusMutex);
        last = self->_lastStatus;
        changed = !last || *last != *status;
        if (changed) {
            self->_lastStatus = status;
        }
    }
    Logger::Log(fmt::format("status={0}, last status={1}", StatusName(*status),
                            last ? StatusName(*last) : ""),
                "DispatchStatus");
    if (changed) {
        self->Raise(*status == Status::Connected ? ProfileConnState::Connected
                                                 : ProfileConnState::Disconnected);
    }
}

void BtConnectionService::Raise(ProfileConnState state) {
    try {
        Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(_connectionStateChanged, *this,
                                                                        state);
    } catch (...) {
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "Raise");
    }
}

}  // namespace LinkdeckBtPwa::WebObjects
