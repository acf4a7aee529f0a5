#include "LinkdeckBtPwa/WebObjects/GenericRfcommService.h"

#include <chrono>
#include <exception>
#include <utility>

#include "BluetoothUtils/Proxies/BluetoothDeviceProxyExtensions.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "plat/Exception.h"
#include "plat/Guid.h"
#include "plat/net/StreamSocket.h"

namespace LinkdeckBtPwa::WebObjects {
namespace {

using Brindlewave::Bluetooth::Proxies::BluetoothDeviceProxyExtensions;
using Brindlewave::Bluetooth::Threading::BtThreading;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::Tasks::TaskCancellationExtensions;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using common::ProfileConnState;

void LogFailure(level_enum level, std::string_view member) {
    Logger::Log(level, ExceptionUtils::ToStringNoStack(std::current_exception()), member);
}

void ThrowIfCancellationRequested(const plat::CancellationToken& token) {
    if (token.IsCancellationRequested()) {
        throw plat::OperationCanceledException("The operation was canceled.");
    }
}

}  // namespace

GenericRfcommService::GenericRfcommService(std::shared_ptr<plat::bluetooth::IRfcomm> rfcomm,
                                           std::shared_ptr<plat::IClock> clock)
    : _rfcomm(std::move(rfcomm)), _clock(std::move(clock)) {}

std::shared_ptr<GenericRfcommService> GenericRfcommService::Create() {
    return std::make_shared<GenericRfcommService>();
}

std::shared_ptr<GenericRfcommService> GenericRfcommService::Create(plat::ioc::Resolver&) {
    return Create();
}

std::shared_ptr<GenericRfcommService> GenericRfcommService::Create(
    std::shared_ptr<plat::bluetooth::IRfcomm> rfcomm, std::shared_ptr<plat::IClock> clock) {
    return std::make_shared<GenericRfcommService>(std::move(rfcomm), std::move(clock));
}

void GenericRfcommService::Init(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory) {
    Logger::LogFunction();
    if (!classFactory) {
        throw plat::ArgumentNullException("classFactory");
    }
    _btDeviceFactory = classFactory->Resolve<Brindlewave::Bluetooth::IBtDeviceFactory>();
    if (!_rfcomm) {
        _rfcomm = classFactory->Resolve<plat::bluetooth::IRfcomm>();
    }
    if (!_clock) {
        _clock = plat::DefaultClock();
    }
}

void GenericRfcommService::SetUuid(std::string uuid) {
    Logger::Log("uuid=" + uuid);
    const std::lock_guard lock(_stateMutex);
    _serviceUuid = std::move(uuid);
}

plat::Task<std::int32_t> GenericRfcommService::Connect(std::string btPeerId) {
    Logger::LogFunction();
    auto self = shared_from_this();
    auto source = std::make_shared<plat::CancellationTokenSource>();
    bool running = false;
    {
        const std::lock_guard lock(self->_stateMutex);
        running = self->_connectionCancellationToken != nullptr;
        if (!running) {
            self->_connectionCancellationToken = source;
        }
    }
    if (running) {
        Logger::Log(level_enum::warn, "already connecting");
        co_return 0;
    }
    auto run = [self, btPeerId = std::move(btPeerId), source]() -> plat::Task<void> {
        auto locked = [self, btPeerId, source] { return self->RunLocked(btPeerId, source); };
        return self->_lock.InvokeTaskLocked(std::move(locked), "Connect");
    };
    co_await BtThreading::PostAsync(std::move(run));
    co_return 0;
}

plat::Task<void> GenericRfcommService::RunLocked(std::string btPeerId, Source source) {
    try {
        co_await ConnectLocked(std::move(btPeerId), source->Token());
    } catch (...) {
        LogFailure(level_enum::err, "Connect");
    }
    CancelConnect(source);
    PostDispatch(ProfileConnState::Disconnected);
}

plat::Task<void> GenericRfcommService::ConnectLocked(std::string btPeerId,
                                                     plat::CancellationToken token) {
    std::optional<std::string> uuid;
    {
        const std::lock_guard lock(_stateMutex);
        uuid = _serviceUuid;
    }
    if (!uuid) {
        throw plat::InvalidOperationException("service uuid is not set");
    }
    if (token.IsCancellationRequested()) {
        Logger::Log("already cancelled", "ConnectLocked");
        co_return;
    }
    if (_btDevice.load()) {
        Logger::Log("device already valid, cleaning", "ConnectLocked");
        CleanUp();
    }
    if (!_btDeviceFactory || !_rfcomm || !_clock) {
        throw plat::NullReferenceException("the device factory is not set");
    }
    auto device = co_await _btDeviceFactory->FromIdAsync(std::move(btPeerId));
    _btDevice.store(device);
    if (!device) {
        Logger::Log(level_enum::err, "Failed getting device", "ConnectLocked");
        co_return;
    }
    Logger::Log("Got device", "ConnectLocked");
    for (const auto delay : RetryDelays) {
        if (token.IsCancellationRequested()) {
            co_return;
        }
        bool connected = false;
        try {
            connected = co_await ConnectSocketLocked(device, *uuid, token);
        } catch (...) {
            LogFailure(level_enum::err, "ConnectLocked");
        }
        if (connected) {
            co_return;
        }
        auto pause = _clock->Delay(std::chrono::milliseconds(delay));
        co_await TaskCancellationExtensions::ReturnIfCancelled(std::move(pause), token);
    }
}

plat::Task<bool> GenericRfcommService::ConnectSocketLocked(std::shared_ptr<DeviceProxy> device,
                                                           std::string uuid,
                                                           plat::CancellationToken token) {
    if (!_rfcommService) {
        const auto serviceId = plat::bluetooth::RfcommServiceId::FromUuid(plat::Guid::Parse(uuid));
        auto query =
            BluetoothDeviceProxyExtensions::GetRfcommServicesForIdOpportunisticAsync(device, serviceId);
        auto result = co_await TaskCancellationExtensions::ThrowIfCancelled(std::move(query), token);
        auto services = result ? result->Services() : std::nullopt;
        if (!services || services->empty() || !services->front()) {
            Logger::Log(level_enum::err, "Cannot find service " + uuid + " in bt device",
                        "ConnectSocketLocked");
            co_return false;
        }
        _rfcommService = services->front();
        for (std::size_t i = 1; i < services->size(); ++i) {
            if ((*services)[i]) {
                (*services)[i]->Dispose();
            }
        }
    }
    ThrowIfCancellationRequested(token);
    Logger::Log("Got service", "ConnectSocketLocked");
    if (_socket) {
        _socket->Close();
    }
    _socket = _rfcomm->CreateSocket();
    auto connecting = _socket->ConnectAsync(_rfcommService->ConnectionHostName(),
                                            _rfcommService->ConnectionServiceName());
    co_await TaskCancellationExtensions::ThrowIfCancelled(std::move(connecting), token);
    ThrowIfCancellationRequested(token);
    Logger::Log("Connected Socket", "ConnectSocketLocked");
    PostDispatch(ProfileConnState::Connected);
    try {
        co_await WaitDisconnectionLocked(token);
    } catch (...) {
        LogFailure(level_enum::debug, "ConnectSocketLocked");
    }
    Logger::Log("Done waiting for disconnection", "ConnectSocketLocked");
    co_return true;
}

plat::Task<void> GenericRfcommService::WaitDisconnectionLocked(plat::CancellationToken token) {
    constexpr std::uint32_t kBufferSize = 1;
    while (_socket && !token.IsCancellationRequested()) {
        auto read = _socket->InputStream()->ReadAsync(kBufferSize, plat::net::InputStreamOptions::None);
        const auto bytes = co_await TaskCancellationExtensions::ThrowIfCancelled(std::move(read), token);
        if (bytes.empty()) {
            Logger::Log("disconnected", "WaitDisconnectionLocked");
            break;
        }
    }
}

void GenericRfcommService::CancelConnect(const Source& mine) {
    Logger::LogFunction();
    Source taken;
    {
        const std::lock_guard lock(_stateMutex);
        if (_connectionCancellationToken && (!mine || _connectionCancellationToken == mine)) {
            taken = std::exchange(_connectionCancellationToken, nullptr);
        }
    }
    if (!taken) {
        return;
    }
    try {
        taken->Cancel();
    } catch (const plat::ObjectDisposedException&) {
        LogFailure(level_enum::warn, "CancelConnect");
    } catch (const plat::AggregateException&) {
        LogFailure(level_enum::warn, "CancelConnect");
    }
}

void GenericRfcommService::CleanUp() {
    Logger::LogFunction();
    if (auto socket = std::exchange(_socket, nullptr)) {
        socket->Close();
    }
    if (auto service = std::exchange(_rfcommService, nullptr)) {
        service->Dispose();
    }
    if (auto device = _btDevice.exchange(nullptr)) {
        device->Dispose();
    }
}

plat::Task<void> GenericRfcommService::CleanUpOnBt(std::string caller) {
    auto self = shared_from_this();
    auto cleanUp = [self, caller = std::move(caller)] {
        return self->_lock.InvokeLocked([self] { self->CleanUp(); }, caller);
    };
    return BtThreading::PostAsync(std::move(cleanUp));
}

plat::Task<std::int32_t> GenericRfcommService::Disconnect() {
    Logger::LogFunction("Disconnect");
    auto self = shared_from_this();
    self->CancelConnect(nullptr);
    co_await self->CleanUpOnBt("Disconnect");
    co_return 0;
}

plat::Task<std::int32_t> GenericRfcommService::ForceDisconnect() {
    return Disconnect();
}

plat::Task<std::int32_t> GenericRfcommService::SetOs(bool) {
    auto self = shared_from_this();
    co_await self->CleanUpOnBt("SetOs");
    co_return 0;
}

void GenericRfcommService::Dispose() {
    CancelConnect(nullptr);
    auto self = shared_from_this();
    BtThreading::Post([self] { return self->_lock.InvokeLocked([self] { self->CleanUp(); }, "Dispose"); });
}

void GenericRfcommService::PostDispatch(ProfileConnState state) {
    std::weak_ptr<GenericRfcommService> weak = weak_from_this();
    Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(
        [weak, state] {
            if (auto self = weak.lock()) {
                self->DispatchStatus(state);
            }
        },
        true);
}

void GenericRfcommService::DispatchStatus(ProfileConnState state) {
    const auto sent = _btDevice.load() ? state : ProfileConnState::Disconnected;
    Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(_connectionStateChanged, *this, sent);
}

}  // namespace LinkdeckBtPwa::WebObjects
