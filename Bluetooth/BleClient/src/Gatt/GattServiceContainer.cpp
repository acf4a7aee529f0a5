#include "BleClient/Gatt/GattServiceContainer.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

#include "BleClient/BleTypes.h"
#include "BluetoothUtils/BtExceptionExtenstions.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "DispatcherCalls.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

using Errors::ExceptionUtils;
using Threading::BtThreading;
using UiCommon::level_enum;
using UiCommon::Logger;

std::shared_ptr<GattServiceContainer> GattServiceContainer::Create(plat::ioc::Resolver&) {
    return std::make_shared<GattServiceContainer>();
}

void GattServiceContainer::AddService(const std::shared_ptr<IGattService>& service) {
    Logger::LogFunction("AddService");
    std::weak_ptr<GattServiceContainer> weak = weak_from_this();
    const auto token = service->ServiceInvalidated().Add([weak] {
        if (const auto self = weak.lock()) {
            self->DispatchServiceInvalidated();
        }
    });
    std::lock_guard lock(_mutex);
    _services.push_back({service, service.get(), token});
}

void GattServiceContainer::RemoveService(IGattService& service) {
    Logger::LogFunction("RemoveService");
    std::optional<Entry> removed;
    {
        std::lock_guard lock(_mutex);
        const auto it = std::find_if(_services.begin(), _services.end(), [&](const Entry& entry) {
            return entry.identity == &service;
        });
        if (it == _services.end()) {
            return;
        }
        removed = *it;
        _services.erase(it);
    }
    service.ServiceInvalidated().Remove(removed->invalidatedToken);
}

std::vector<std::shared_ptr<IGattService>> GattServiceContainer::Snapshot() const {
    std::lock_guard lock(_mutex);
    std::vector<std::shared_ptr<IGattService>> services;
    for (const auto& entry : _services) {
        if (auto service = entry.service.lock()) {
            services.push_back(std::move(service));
        }
    }
    return services;
}

void GattServiceContainer::DispatchServiceInvalidated() {
    std::weak_ptr<GattServiceContainer> weak = weak_from_this();
    auto raise = [weak]() -> plat::Task<void> {
        if (const auto self = weak.lock()) {
            self->_serviceInvalidated.Raise();
        }
        co_return;
    };
    BtThreading::ObserveFireAndForget(BtThreading::PostOrRunAsync(std::move(raise)));
}

plat::Task<void> GattServiceContainer::UpdateServices(
    std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> peripheral,
    plat::CancellationToken cancellationToken) {
    Logger::LogFunction("UpdateServices");
    auto self = shared_from_this();
    auto update = [self, peripheral, cancellationToken]() {
        Logger::Log("inside bt threading", "UpdateServices");
        auto services = self->Snapshot();
        Logger::Log(fmt::format("service amount: {}", services.size()), "UpdateServices");
        return self->UpdateServicesOnBtThread(std::move(services), peripheral, cancellationToken);
    };
    co_await BtThreading::PostAsync(std::move(update));
}

plat::Task<void> GattServiceContainer::UpdateServicesOnBtThread(
    std::vector<std::shared_ptr<IGattService>> services,
    std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> peripheral,
    plat::CancellationToken cancellationToken) {
    for (const auto& service : services) {
        if (cancellationToken.IsCancellationRequested()) {
            Logger::Log(level_enum::warn, "connection cancelled", "UpdateServices");
            throw plat::TaskCanceledException();
        }
        const auto name = fmt::format("{}", static_cast<const void*>(service.get()));
        Logger::Log("before init service: " + name, "UpdateServices");
        std::exception_ptr failure;
        try {
            co_await service->InitService(peripheral, cancellationToken);
            Logger::Log("after init service " + name, "UpdateServices");
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            continue;
        }
        bool nonFatal = false;
        try {
            std::rethrow_exception(failure);
        } catch (const BleException& ble) {
            Logger::Log(level_enum::err, "ex=" + ble.Message(), "UpdateServices");
            continue;
        } catch (...) {
            nonFatal = BtExceptionExtenstions::IsNonFatalBluetoothException(failure);
        }
        if (!nonFatal) {
            std::rethrow_exception(failure);
        }
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(failure), "UpdateServices");
        co_await service->DisposeService();
        DispatchServiceInvalidated();
    }
}

void GattServiceContainer::DisposeServices() {
    Logger::LogFunction("DisposeServices");
    auto self = shared_from_this();
    auto release = [self]() -> plat::Task<void> {
        for (const auto& service : self->Snapshot()) {
            BtThreading::ObserveFireAndForget(service->DisposeService());
        }
        co_return;
    };
    BtThreading::ObserveFireAndForget(BtThreading::PostOrRunAsync(std::move(release)));
}

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
