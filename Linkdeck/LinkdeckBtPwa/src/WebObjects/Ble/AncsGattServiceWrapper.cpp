#include "LinkdeckBtPwa/WebObjects/Ble/AncsGattServiceWrapper.h"

#include <utility>

#include <fmt/format.h>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "Common/Threading/ThreadUtils.h"
#include "plat/Exception.h"

namespace LinkdeckBtPwa::WebObjects::Ble {

using Brindlewave::Bluetooth::BleClient::Gatt::AncsNotification;
using Brindlewave::Bluetooth::Threading::BtThreading;
using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::Threading::MainThreadDispatcher;
using Brindlewave::Threading::ThreadUtils;
using Brindlewave::UiCommon::Logger;
using common::ProfileConnState;

AncsGattServiceWrapper::AncsGattServiceWrapper() {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<AncsGattServiceWrapper> AncsGattServiceWrapper::Create() {
    return std::make_shared<AncsGattServiceWrapper>();
}

std::shared_ptr<AncsGattServiceWrapper> AncsGattServiceWrapper::Create(plat::ioc::Resolver&) {
    return Create();
}

void AncsGattServiceWrapper::Init(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory) {
    Logger::LogFunction();
    if (!classFactory) {
        throw plat::ArgumentNullException("classFactory");
    }
    _classFactory = std::move(classFactory);
    _ancsService = _classFactory->Resolve<Service>();
    Subscribe();
}

void AncsGattServiceWrapper::Subscribe() {
    std::weak_ptr<AncsGattServiceWrapper> weak = weak_from_this();
    auto& service = *_ancsService;
    _connectionToken = service.ConnectionStateUpdated().Add([weak](bool connected) {
        if (auto self = weak.lock()) {
            Logger::Log(fmt::format("connected={0}", connected ? "True" : "False"),
                        "OnConnectionStateUpdated");
            self->PostState(connected ? ProfileConnState::Connected : ProfileConnState::Disconnected);
        }
    });
    _preventedToken = service.SubscriptionPrevented().Add([weak] {
        if (auto self = weak.lock()) {
            Logger::LogFunction("OnSubscriptionPrevented");
            self->PostState(ProfileConnState::Disconnected);
        }
    });
    _tentativeToken = service.PermissionTentative().Add([weak] {
        if (auto self = weak.lock()) {
            Logger::LogFunction("OnPermissionTentative");
            self->PostState(ProfileConnState::Blocked);
        }
    });
    _addedToken = service.NotificationAdded().Add([weak](const AncsNotification& notification) {
        if (auto self = weak.lock()) {
            Logger::Log(fmt::format("id={0}", notification.Id()), "OnNotificationAdded");
            self->PostToUi([notification](AncsGattServiceWrapper& wrapper) {
                DelegateExtensions::InvokeConditionally(
                    wrapper._notificationAdded, wrapper,
                    std::make_shared<Model::AncsNotificationUwp>(notification));
            });
        }
    });
    _removedToken = service.NotificationRemoved().Add([weak](std::uint32_t id) {
        if (auto self = weak.lock()) {
            Logger::Log(fmt::format("id={0}", id), "OnNotificationRemoved");
            self->PostToUi([id](AncsGattServiceWrapper& wrapper) {
                DelegateExtensions::InvokeConditionally(wrapper._notificationRemoved, wrapper, id);
            });
        }
    });
}

void AncsGattServiceWrapper::PostState(ProfileConnState state) {
    PostToUi([state](AncsGattServiceWrapper& wrapper) {
        DelegateExtensions::InvokeConditionally(wrapper._connectionStateChanged, wrapper, state);
    });
}

void AncsGattServiceWrapper::PostToUi(std::function<void(AncsGattServiceWrapper&)> raise) {
    auto dispatcher = MainThreadDispatcher::Dispatcher();
    if (!dispatcher) {
        Logger::Log(Brindlewave::UiCommon::level_enum::warn, "Ignoring action, dispatcher is null");
        return;
    }
    std::weak_ptr<AncsGattServiceWrapper> weak = weak_from_this();
    (void)ThreadUtils::PostCatchLog(*dispatcher, [weak, raise = std::move(raise)] {
        if (auto self = weak.lock()) {
            raise(*self);
        }
    });
}

std::shared_ptr<AncsGattServiceWrapper::Service> AncsGattServiceWrapper::RequireService() const {
    if (!_ancsService) {
        throw plat::NullReferenceException("the notification service is not set");
    }
    return _ancsService;
}

plat::Task<std::int32_t> AncsGattServiceWrapper::RunOnBt(ServiceCall call) {
    auto service = RequireService();
    auto run = [service, call = std::move(call)]() -> plat::Task<void> {
        call(*service);
        return plat::CompletedTask();
    };
    co_await BtThreading::PostAsync(std::move(run));
    co_return 0;
}

plat::Task<std::int32_t> AncsGattServiceWrapper::Connect(std::string) {
    Logger::LogFunction();
    return RunOnBt([](Service& service) { service.SubscribeNotifications(); });
}

plat::Task<std::int32_t> AncsGattServiceWrapper::Disconnect() {
    Logger::LogFunction("Disconnect");
    return RunOnBt([](Service& service) { service.PreventNotificationsSubscription(); });
}

plat::Task<std::int32_t> AncsGattServiceWrapper::ForceDisconnect() {
    Logger::LogFunction();
    return Disconnect();
}

plat::Task<std::int32_t> AncsGattServiceWrapper::SetOs(bool) {
    return RunOnBt([](Service& service) { service.PreventNotificationsSubscription(); });
}

void AncsGattServiceWrapper::Activate(std::uint32_t id) {
    Logger::Log(fmt::format("id={0}", id), "Activate");
    auto service = RequireService();
    BtThreading::Post([service, id]() -> plat::Task<void> {
        service->ActivateNotification(id);
        return plat::CompletedTask();
    });
}

void AncsGattServiceWrapper::Dismiss(std::uint32_t id) {
    Logger::Log(fmt::format("id={0}", id), "Dismiss");
    auto service = RequireService();
    BtThreading::Post([service, id]() -> plat::Task<void> {
        service->DismissNotification(id);
        return plat::CompletedTask();
    });
}

void AncsGattServiceWrapper::Dispose() {
    Logger::LogFunction();
    if (!_ancsService) {
        return;
    }
    auto& service = *_ancsService;
    service.ConnectionStateUpdated().Remove(_connectionToken);
    service.SubscriptionPrevented().Remove(_preventedToken);
    service.PermissionTentative().Remove(_tentativeToken);
    service.NotificationAdded().Remove(_addedToken);
    service.NotificationRemoved().Remove(_removedToken);
}

}  // namespace LinkdeckBtPwa::WebObjects::Ble
