#include "LinkdeckBtPwa/WebObjects/Ble/PingGattServiceWrapper.h"

#include <chrono>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "UiPost.h"
#include "plat/Exception.h"
#include "plat/ioc/Arguments.h"

namespace LinkdeckBtPwa::WebObjects::Ble {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using common::ProfileConnState;

PingGattServiceWrapper::PingGattServiceWrapper(std::shared_ptr<plat::IClock> clock)
    : _serviceDispatcher(std::make_shared<Brindlewave::Threading::DedicatedDispatcher>(DISPATCHER_NAME, true)),
      _clock(std::move(clock)) {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<PingGattServiceWrapper> PingGattServiceWrapper::Create() {
    return std::make_shared<PingGattServiceWrapper>();
}

std::shared_ptr<PingGattServiceWrapper> PingGattServiceWrapper::Create(plat::ioc::Resolver&) {
    return Create();
}

std::shared_ptr<PingGattServiceWrapper> PingGattServiceWrapper::Create(std::shared_ptr<plat::IClock> clock) {
    return std::make_shared<PingGattServiceWrapper>(std::move(clock));
}

void PingGattServiceWrapper::Init(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory) {
    Logger::LogFunction();
    if (!classFactory) {
        throw plat::ArgumentNullException("classFactory");
    }
    _classFactory = std::move(classFactory);
    if (!_clock) {
        _clock = plat::DefaultClock();
    }
}

void PingGattServiceWrapper::SetUuids(std::optional<std::string> serviceUuid,
                                      std::optional<std::string> indicateUuid,
                                      std::optional<std::string> writeUuid) {
    if (serviceUuid == _serviceUuid && indicateUuid == _indicateUuid && writeUuid == _writeUuid) {
        Logger::Log("no change", "SetUuids");
        return;
    }
    _serviceUuid = serviceUuid;
    _indicateUuid = indicateUuid;
    _writeUuid = writeUuid;
    Logger::Log("service uuid=" + serviceUuid.value_or(""), "SetUuids");
    ReleaseService();
    if (!serviceUuid) {
        throw plat::NullReferenceException("serviceUuid");
    }
    if (serviceUuid->empty()) {
        return;
    }
    if (!_classFactory) {
        throw plat::NullReferenceException("the class factory is not set");
    }
    plat::ioc::Arguments arguments;
    arguments.Add("serviceUuid", *serviceUuid)
        .Add("characIndicateUuid", indicateUuid.value_or(""))
        .Add("characWriteUuid", writeUuid.value_or(""))
        .Add("characReadUuid", std::string())
        .Add("dispatcher", std::shared_ptr<Brindlewave::Threading::IDispatcher>(_serviceDispatcher));
    auto service = _classFactory->Resolve<Service>(arguments);
    if (!service) {
        throw plat::NullReferenceException("no generic GATT service");
    }
    std::weak_ptr<PingGattServiceWrapper> weak = weak_from_this();
    _serviceToken = service->ConnectionStateUpdated().Add([weak](bool connected) {
        if (!weak.lock()) {
            return;
        }
        detail::PostToUi([weak, connected] {
            if (auto self = weak.lock()) {
                Logger::Log(fmt::format("connected={0}", connected ? "True" : "False"),
                            "OnConnectionStateUpdated");
                Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(
                    self->_connectionStateChanged, *self,
                    connected ? ProfileConnState::Connected : ProfileConnState::Disconnected);
            }
        });
    });
    _service.store(std::move(service));
}

void PingGattServiceWrapper::ReleaseService() {
    auto service = _service.exchange(nullptr);
    if (!service) {
        return;
    }
    Logger::Log("Releasing existing service", "SetUuids");
    service->ConnectionStateUpdated().Remove(_serviceToken);
    _classFactory->Release(service);
}

plat::Task<void> PingGattServiceWrapper::Ping(std::uint8_t reason) {
    Logger::LogFunction("Ping");
    auto self = shared_from_this();
    auto send = [self, reason]() -> plat::Task<void> {
        auto locked = [self, reason] { return self->SendPing(reason); };
        return self->_pingLock.InvokeTaskLocked(std::move(locked), "Ping");
    };
    co_await self->_serviceDispatcher->InvokeAsync(std::move(send));
}

plat::Task<void> PingGattServiceWrapper::SendPing(std::uint8_t reason) {
    Logger::Log("Sending ping", "Ping");
    auto service = _service.load();
    if (!service) {
        co_return;
    }
    plat::bluetooth::Bytes message(1, reason);
    try {
        co_await service->WriteData(std::move(message));
    } catch (...) {
        Logger::Log("Failed sending ping: " + ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "Ping");
    }
}

plat::Task<void> PingGattServiceWrapper::StartPinging(std::uint8_t reason, std::int32_t interval) {
    Logger::LogFunction("StartPinging");
    if (interval <= 0) {
        return plat::FromException<void>(
            std::make_exception_ptr(plat::ArgumentOutOfRangeException("interval")));
    }
    if (!_clock) {
        throw plat::NullReferenceException("the clock is not set");
    }
    std::weak_ptr<PingGattServiceWrapper> weak = weak_from_this();
    auto tick = [weak, reason] {
        if (auto self = weak.lock()) {
            (void)self->Ping(reason);
        }
    };
    const auto period = std::chrono::duration_cast<plat::Duration>(std::chrono::milliseconds(interval));
    {
        const std::lock_guard lock(_timerMutex);
        _timer.reset();
        _timer = _clock->CreateTimer(std::move(tick), period, period);
    }
    return Ping(reason);
}

void PingGattServiceWrapper::StopPinging() {
    Logger::LogFunction("StopPinging");
    std::unique_ptr<plat::ITimer> timer;
    {
        const std::lock_guard lock(_timerMutex);
        timer = std::move(_timer);
    }
    if (timer) {
        timer->Stop();
    }
}

plat::Task<std::int32_t> PingGattServiceWrapper::Connect(std::string) {
    Logger::LogFunction();
    return plat::FromResult(std::int32_t{0});
}

plat::Task<std::int32_t> PingGattServiceWrapper::Disconnect() {
    Logger::LogFunction("Disconnect");
    return plat::FromResult(std::int32_t{0});
}

plat::Task<std::int32_t> PingGattServiceWrapper::ForceDisconnect() {
    Logger::LogFunction();
    return Disconnect();
}

plat::Task<std::int32_t> PingGattServiceWrapper::SetOs(bool) {
    return plat::FromResult(std::int32_t{0});
}

void PingGattServiceWrapper::Dispose() {
    Logger::LogFunction();
    std::unique_ptr<plat::ITimer> timer;
    {
        const std::lock_guard lock(_timerMutex);
        timer = std::move(_timer);
    }
    timer.reset();
    ReleaseService();
}

}  // namespace LinkdeckBtPwa::WebObjects::Ble
