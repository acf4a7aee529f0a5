#include "BluetoothPairing/PairingDeviceWatcher.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "BluetoothUtils/Utils/BluetoothUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/devices/DeviceEnumeration.h"
#include "plat/devices/DevicePairing.h"
#include "plat/ioc/Resolver.h"

namespace Brindlewave::Bluetooth::Pairing {

using plat::devices::DeviceInformation;
using plat::devices::DeviceInformationUpdate;
using plat::devices::DeviceWatcherStatus;
using Threading::BtThreading;
using UiCommon::level_enum;
using UiCommon::Logger;

PairingDeviceWatcher::PairingDeviceWatcher(
    std::shared_ptr<IPairingInfoProvider> pairingInfoProvider,
    std::shared_ptr<IAuxiliaryScanner> auxiliaryScanner, std::shared_ptr<BtPairingConfig> config)
    : _pairingInfos(std::make_shared<const PairingDeviceList>()),
      _pairingInfoProvider(std::move(pairingInfoProvider)),
      _auxiliaryScanner(std::move(auxiliaryScanner)),
      _config(std::move(config)) {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<PairingDeviceWatcher> PairingDeviceWatcher::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<PairingDeviceWatcher>(
        resolver.Component<IPairingInfoProvider>("pairingInfoProvider"),
        resolver.Component<IAuxiliaryScanner>("auxiliaryScanner"),
        resolver.Component<BtPairingConfig>("config"));
}

PairingDeviceList PairingDeviceWatcher::GetDevices() {
    const auto published = _pairingInfos.load();
    Logger::Log(fmt::format("returning {} devices", published->size()), "GetDevices");
    return *published;
}

plat::Task<void> PairingDeviceWatcher::StartSearch() {
    auto work = [self = shared_from_this()]() {
        self->_signalHistories.clear();
        self->StartWatcher();
        return plat::CompletedTask();
    };
    return BtThreading::PostOrRunAsync(std::move(work));
}

plat::Task<void> PairingDeviceWatcher::StopSearch() {
    auto work = [self = shared_from_this()]() {
        self->StopWatcher();
        return plat::CompletedTask();
    };
    return BtThreading::PostOrRunAsync(std::move(work));
}

void PairingDeviceWatcher::StartWatcher() {
    Logger::LogFunction("StartWatcher");
    _devices.clear();
    auto selector = _pairingInfoProvider->GetDeviceSelector();
    plat::devices::PropertyNames properties{BluetoothUtils::AepSignalStrengthProp};
    for (auto& name : _pairingInfoProvider->GetRequiredProperties()) {
        properties.push_back(std::move(name));
    }
    auto watcher = plat::devices::Enumeration()->CreateWatcher(
        std::move(selector), std::move(properties),
        plat::devices::DeviceInformationKind::AssociationEndpoint);
    _deviceWatcher = watcher;
    Subscribe(watcher);
    _auxiliaryScanner->Start();
    watcher->Start();
}

void PairingDeviceWatcher::Subscribe(const std::shared_ptr<plat::devices::IDeviceWatcher>& watcher) {
    const std::weak_ptr<PairingDeviceWatcher> weak = weak_from_this();
    // Each handler only hands its argument to the Bluetooth dispatcher.
    auto post = [weak](auto action) {
        BtThreading::Post([weak, action = std::move(action)]() {
            if (const auto self = weak.lock()) {
                action(*self);
            }
            return plat::CompletedTask();
        });
    };
    _handlerAdded = watcher->Added().Add([post](const DeviceInformation& device) {
        post([device](PairingDeviceWatcher& self) { self.OnAdded(device); });
    });
    _handlerUpdated = watcher->Updated().Add([post](const DeviceInformationUpdate& update) {
        post([update](PairingDeviceWatcher& self) { self.OnUpdated(update); });
    });
    _handlerRemoved = watcher->Removed().Add([post](const DeviceInformationUpdate& update) {
        post([update](PairingDeviceWatcher& self) { self.OnRemoved(update); });
    });
    _handlerEnumCompleted = watcher->EnumerationCompleted().Add(
        [post]() { post([](PairingDeviceWatcher& self) { self.OnEnumerationCompleted(); }); });
    const auto* identity = watcher.get();
    _handlerStopped = watcher->Stopped().Add([post, identity]() {
        post([identity](PairingDeviceWatcher& self) { self.OnStopped(identity); });
    });
}

void PairingDeviceWatcher::StopWatcher() {
    Logger::LogFunction("StopWatcher");
    if (!_deviceWatcher) {
        return;
    }
    const auto watcher = std::exchange(_deviceWatcher, nullptr);
    const auto detach = [](auto& event, plat::EventToken& token) {
        if (token) {
            event.Remove(std::exchange(token, plat::EventToken{}));
        }
    };
    detach(watcher->Added(), _handlerAdded);
    detach(watcher->Updated(), _handlerUpdated);
    detach(watcher->Removed(), _handlerRemoved);
    detach(watcher->EnumerationCompleted(), _handlerEnumCompleted);
    // The Stopped handler stays, so the platform's own report still raises SearchCompleted.
    const auto status = watcher->Status();
    if (status == DeviceWatcherStatus::Started ||
        status == DeviceWatcherStatus::EnumerationCompleted) {
        Logger::Log("StopWatcher stopping watcher", "StopWatcher");
        _stoppingWatchers.push_back(watcher);
        watcher->Stop();
    }
    _auxiliaryScanner->Stop();
}

void PairingDeviceWatcher::OnAdded(const DeviceInformation& device) {
    const auto& pairing = device.Pairing();
    Logger::LogPrivate(fmt::format("Added {0}, name={1}, isPaired={2}", device.Id(), device.Name(),
                                   pairing ? (pairing->IsPaired() ? "True" : "False") : ""),
                       "HandlerAdded");
    UpdateSignalHistory(device);
    const bool known = std::any_of(_devices.begin(), _devices.end(),
                                   [&](const DeviceInformation& d) { return d.Id() == device.Id(); });
    if (!known) {
        _devices.push_back(device);
    }
    Publish();
}

void PairingDeviceWatcher::OnUpdated(const DeviceInformationUpdate& update) {
    if (update.Id.empty()) {
        return;
    }
    Logger::LogPrivate("Update for " + update.Id, "HandlerUpdated");
    const auto found = std::find_if(_devices.begin(), _devices.end(),
                                    [&](const DeviceInformation& d) { return d.Id() == update.Id; });
    if (found == _devices.end()) {
        return;
    }
    found->Update(update);
    UpdateSignalHistory(*found);
    Logger::LogPrivate("Updated " + update.Id + ", name=" + found->Name(), "HandlerUpdated");
    Publish();
}

void PairingDeviceWatcher::OnRemoved(const DeviceInformationUpdate& update) {
    Logger::LogPrivate("Removed " + update.Id, "HandlerRemoved");
    const auto found = std::find_if(_devices.begin(), _devices.end(),
                                    [&](const DeviceInformation& d) { return d.Id() == update.Id; });
    if (found == _devices.end()) {
        return;
    }
    _signalHistories.erase(update.Id);
    _devices.erase(found);
    Publish();
}

void PairingDeviceWatcher::OnEnumerationCompleted() {
    Logger::LogFunction("HandlerEnumCompleted");
    if (!_deviceWatcher || _deviceWatcher->Status() != DeviceWatcherStatus::EnumerationCompleted) {
        return;
    }
    StopWatcher();
    if (_config->WatcherAutoContinue()) {
        Logger::Log("Restarting enumeration", "HandlerEnumCompleted");
        StartWatcher();
    } else {
        Logger::Log("auto continue disabled", "HandlerEnumCompleted");
    }
}

void PairingDeviceWatcher::OnStopped(const plat::devices::IDeviceWatcher* watcher) {
    Logger::Log("Watcher - HandlerStopped", "HandlerStopped");
    std::erase_if(_stoppingWatchers,
                  [watcher](const auto& stopping) { return stopping.get() == watcher; });
    _searchCompleted.Raise();
}

void PairingDeviceWatcher::UpdateSignalHistory(const DeviceInformation& device) {
    const auto* value = device.Properties().FindAs<std::int64_t>(BluetoothUtils::AepSignalStrengthProp);
    if (value == nullptr) {
        Logger::LogPrivate(level_enum::warn, "no signal info for id=" + device.Id(),
                           "UpdateSignalHistory");
        return;
    }
    const int signal = static_cast<int>(*value);
    auto& history = _signalHistories[device.Id()];
    history.insert(history.begin(), signal);
    if (history.size() > SIGNAL_HISTORY_LENGTH) {
        history.resize(SIGNAL_HISTORY_LENGTH);
    }
    Logger::LogPrivate(fmt::format("id={0}, signal={1}", device.Id(), signal),
                       "UpdateSignalHistory");
}

bool PairingDeviceWatcher::HasSignalChanged(const std::string& id) const {
    const auto found = _signalHistories.find(id);
    if (found == _signalHistories.end() || found->second.empty() || found->second.front() == 0) {
        return false;
    }
    const auto& history = found->second;
    if (history.size() < SIGNAL_HISTORY_LENGTH) {
        return true;
    }
    return !std::all_of(history.begin(), history.end(),
                        [&](int value) { return value == history.front(); });
}

void PairingDeviceWatcher::Publish() {
    auto published = std::make_shared<PairingDeviceList>();
    for (const auto& device : _devices) {
        auto info = _pairingInfoProvider->GetPairingInfo(device);
        if (info && (info->Paired || HasSignalChanged(device.Id()))) {
            published->push_back(std::move(info));
        }
    }
    _pairingInfos.store(std::move(published));
    _devicesChanged.Raise();
}

}  // namespace Brindlewave::Bluetooth::Pairing
