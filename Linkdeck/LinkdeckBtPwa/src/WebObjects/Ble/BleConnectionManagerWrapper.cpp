#include "LinkdeckBtPwa/WebObjects/Ble/BleConnectionManagerWrapper.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "BleClient/BlePairingState.h"
#include "BleClient/BleTypes.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Logging/Logger.h"
#include "UiPost.h"
#include "plat/Exception.h"

namespace LinkdeckBtPwa::WebObjects::Ble {

using Brindlewave::Bluetooth::BleClient::BleDeviceInfo;
using Brindlewave::Bluetooth::BleClient::BleError;
using Brindlewave::Bluetooth::BleClient::BleException;
using Brindlewave::Bluetooth::Threading::BtThreading;
using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;
using common::ProfileConnState;

BleConnectionManagerWrapper::BleConnectionManagerWrapper() {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<BleConnectionManagerWrapper> BleConnectionManagerWrapper::Create() {
    return std::make_shared<BleConnectionManagerWrapper>();
}

std::shared_ptr<BleConnectionManagerWrapper> BleConnectionManagerWrapper::Create(plat::ioc::Resolver&) {
    return Create();
}

void BleConnectionManagerWrapper::Init(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory) {
    Logger::LogFunction();
    if (!classFactory) {
        throw plat::ArgumentNullException("classFactory");
    }
    _classFactory = std::move(classFactory);
    _connectionManager = _classFactory->Resolve<Manager>();
    std::weak_ptr<BleConnectionManagerWrapper> weak = weak_from_this();
    _stateToken = _connectionManager->ConnectionStateUpdated().Add(
        [weak](State state, const std::string& peripheralId) {
            if (!weak.lock()) {
                return;
            }
            Logger::LogPrivate(fmt::format("state={0}, id={1}", static_cast<std::int32_t>(state),
                                           peripheralId),
                               "OnConnectionStateUpdated");
            detail::PostToUi([weak, state] {
                if (auto self = weak.lock()) {
                    self->RaiseStates(state);
                }
            });
        });
}

std::shared_ptr<BleConnectionManagerWrapper::Manager> BleConnectionManagerWrapper::RequireManager() const {
    if (!_connectionManager) {
        throw plat::NullReferenceException("the connection manager is not set");
    }
    return _connectionManager;
}

void BleConnectionManagerWrapper::RaiseStates(State state) {
    DelegateExtensions::InvokeConditionally(_bleConnectionStateChanged, *this,
                                            static_cast<std::int32_t>(state));
    if (state == State::SEARCHING_DEVICE || state == State::CONNECTING) {
        Logger::Log(fmt::format("intermediate state {0}, ignoring", static_cast<std::int32_t>(state)),
                    "OnConnectionStateUpdated");
        return;
    }
    DelegateExtensions::InvokeConditionally(
        _connectionStateChanged, *this,
        state == State::CONNECTED ? ProfileConnState::Connected : ProfileConnState::Disconnected);
}

plat::Task<std::int32_t> BleConnectionManagerWrapper::Connect(std::string btPeerId) {
    Logger::LogPrivate("id=" + btPeerId, "Connect");
    return ConnectDevice(BleDeviceInfo(std::nullopt, std::move(btPeerId)));
}

plat::Task<std::int32_t> BleConnectionManagerWrapper::connectByName(std::optional<std::string> name) {
    Logger::LogPrivate("name=" + name.value_or(""), "connectByName");
    return ConnectDevice(BleDeviceInfo(std::move(name), std::nullopt));
}

plat::Task<std::int32_t> BleConnectionManagerWrapper::ConnectDevice(BleDeviceInfo deviceInfo) {
    auto manager = RequireManager();
    std::optional<BleError> error;
    try {
        auto connect = [manager, deviceInfo]() -> plat::Task<void> {
            manager->Connect(deviceInfo);
            return plat::CompletedTask();
        };
        co_await BtThreading::PostAsync(std::move(connect));
    } catch (const BleException& ex) {
        Logger::Log(level_enum::err, std::string("ex=") + ex.what(), "Connect");
        error = ex.Error();
    }
    if (!error || *error == BleError::AlreadyConnected) {
        co_return 0;
    }
    co_return static_cast<std::int32_t>(*error);
}

plat::Task<std::int32_t> BleConnectionManagerWrapper::Disconnect() {
    Logger::LogFunction("Disconnect");
    auto manager = RequireManager();
    auto disconnect = [manager] { return manager->Disconnect(); };
    co_await BtThreading::PostAsync(std::move(disconnect));
    co_return 0;
}

plat::Task<std::int32_t> BleConnectionManagerWrapper::ForceDisconnect() {
    Logger::LogFunction();
    return Disconnect();
}

plat::Task<std::int32_t> BleConnectionManagerWrapper::SetOs(bool) {
    auto factory = _classFactory;
    if (!factory) {
        throw plat::NullReferenceException("the class factory is not set");
    }
    auto reset = [factory]() -> plat::Task<void> {
        factory->Resolve<Brindlewave::Bluetooth::BleClient::IBlePairingState>()->Reset();
        return plat::CompletedTask();
    };
    co_await BtThreading::PostAsync(std::move(reset));
    co_return 0;
}

void BleConnectionManagerWrapper::RefreshPeripheralServices() {
    Logger::LogFunction();
    auto manager = RequireManager();
    BtThreading::Post([manager]() -> plat::Task<void> {
        manager->RefreshPeripheralServices();
        return plat::CompletedTask();
    });
}

void BleConnectionManagerWrapper::Dispose() {
    Logger::LogFunction();
    if (_connectionManager) {
        _connectionManager->ConnectionStateUpdated().Remove(_stateToken);
    }
}

}  // namespace LinkdeckBtPwa::WebObjects::Ble
