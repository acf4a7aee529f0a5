#include "LinkdeckBtPwa/WebObjects/BtConnectionMonitor.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "BluetoothUtils/BtExceptionExtenstions.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "plat/Exception.h"

namespace LinkdeckBtPwa::WebObjects {
namespace {

using Brindlewave::Bluetooth::BtExceptionExtenstions;
using Brindlewave::Bluetooth::Threading::BtThreading;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

}  // namespace

std::shared_ptr<BtConnectionMonitor> BtConnectionMonitor::Create() {
    return std::make_shared<BtConnectionMonitor>();
}

std::shared_ptr<BtConnectionMonitor> BtConnectionMonitor::Create(plat::ioc::Resolver&) {
    return Create();
}

void BtConnectionMonitor::Init(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory) {
    Logger::LogFunction();
    if (!classFactory) {
        throw plat::ArgumentNullException("classFactory");
    }
    _btDeviceFactory = classFactory->Resolve<Brindlewave::Bluetooth::IBtDeviceFactory>();
}

plat::Task<void> BtConnectionMonitor::MonitorDevices(std::vector<std::string> deviceIdList) {
    Logger::LogFunction();
    auto self = shared_from_this();
    auto work = [self, ids = std::move(deviceIdList)]() -> plat::Task<void> {
        auto locked = [self, ids] { return self->Update(ids); };
        return self->_lock.InvokeTaskLocked(std::move(locked), "MonitorDevices");
    };
    return BtThreading::PostAsync(std::move(work));
}

plat::Task<void> BtConnectionMonitor::Update(std::vector<std::string> ids) {
    std::vector<std::string> newIds;
    for (const auto& id : ids) {
        if (!_btDevices.contains(id)) {
            newIds.push_back(id);
        }
    }
    std::vector<std::string> droppedIds;
    for (const auto& [id, monitored] : _btDevices) {
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
            droppedIds.push_back(id);
        }
    }
    for (const auto& id : droppedIds) {
        Logger::LogPrivate("removing device " + id, "Update");
        auto found = _btDevices.find(id);
        Release(found->second);
        _btDevices.erase(found);
    }
    for (auto& id : newIds) {
        co_await Add(std::move(id));
    }
}

plat::Task<void> BtConnectionMonitor::Add(std::string id) {
    Logger::LogPrivate("getting device " + id, "Update");
    try {
        if (!_btDeviceFactory) {
            throw plat::NullReferenceException("the device factory is not set");
        }
        auto device = co_await _btDeviceFactory->FromIdAsync(id);
        if (!device) {
            throw plat::NullReferenceException("no device for the id");
        }
        // A repeat in one list: the proxy just fetched is not tracked, so it must not stay
        // subscribed or held.
        if (_btDevices.contains(id)) {
            device->Dispose();
            throw plat::ArgumentException("An item with the same key has already been added.");
        }
        const auto token = Subscribe(*device);
        Logger::Log("success getting device", "Update");
        _btDevices.emplace(std::move(id), Monitored{std::move(device), token});
    } catch (...) {
        const auto failure = std::current_exception();
        if (BtExceptionExtenstions::IsKnownBluetoothException(failure)) {
            Logger::Log(level_enum::err, "got exception " + ExceptionUtils::ToStringNoStack(failure),
                        "Update");
        }
        throw;
    }
}

plat::EventToken BtConnectionMonitor::Subscribe(DeviceProxy& device) {
    std::weak_ptr<BtConnectionMonitor> weak = weak_from_this();
    return device.ConnectionStatusChanged().Add([weak](const std::shared_ptr<DeviceProxy>& sender) {
        if (!sender || weak.expired()) {
            return;
        }
        auto id = sender->DeviceId();
        Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(
            [weak, id = std::move(id)] {
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                Logger::LogPrivate(id + " changed", "OnConnectionStatusChanged");
                Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(
                    self->_connectionStateChanged, *self, id);
            },
            true);
    });
}

void BtConnectionMonitor::Release(Monitored& monitored) {
    monitored.device->ConnectionStatusChanged().Remove(monitored.token);
    monitored.device->Dispose();
}

void BtConnectionMonitor::Dispose() {
    auto self = shared_from_this();
    BtThreading::Post([self] { return self->_lock.InvokeLocked([self] { self->CleanUp(); }, "Dispose"); });
}

void BtConnectionMonitor::CleanUp() {
    Logger::LogFunction();
    for (auto& [id, monitored] : _btDevices) {
        Release(monitored);
    }
    _btDevices.clear();
}

}  // namespace LinkdeckBtPwa::WebObjects
