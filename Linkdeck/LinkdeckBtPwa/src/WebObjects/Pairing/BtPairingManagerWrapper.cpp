#include "LinkdeckBtPwa/WebObjects/Pairing/BtPairingManagerWrapper.h"

#include <chrono>
#include <exception>

#include "BluetoothPairing/BtUnpairingManager.h"
#include "BluetoothPairing/PairingDevicePredicateProvider.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "plat/Exception.h"
#include "plat/Guid.h"

namespace LinkdeckBtPwa::WebObjects::Pairing {
namespace {

using Brindlewave::Bluetooth::Pairing::BluetoothType;
using Brindlewave::Bluetooth::Pairing::BtPairingConfig;
using Brindlewave::Bluetooth::Pairing::BtPairingError;
using Brindlewave::Bluetooth::Pairing::BtPairingException;
using Brindlewave::Bluetooth::Pairing::BtUnpairingManager;
using Brindlewave::Bluetooth::Pairing::IPairingDevicePredicateProvider;
using Brindlewave::Bluetooth::Pairing::PairingDeviceInfo;
using Brindlewave::Bluetooth::Pairing::PairingDeviceList;
using Brindlewave::Bluetooth::Pairing::PairingDevicePredicate;
using Brindlewave::Bluetooth::Threading::BtThreading;
using Brindlewave::Bluetooth::Threading::BtWork;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

constexpr const char* kNullMember = "the pairing manager is not available";

// Runs `work` on the Bluetooth thread; a pairing error becomes its code.
plat::Task<std::int32_t> DoPairingAction(BtWork<void> work) {
    try {
        co_await BtThreading::PostAsync(std::move(work));
    } catch (const BtPairingException& failure) {
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "DoPairingAction");
        co_return static_cast<std::int32_t>(failure.Error());
    }
    co_return 0;
}

plat::Task<void> WaitOnManager(std::shared_ptr<Brindlewave::Bluetooth::Pairing::IBtPairingManager> manager,
                               PairingDevicePredicate predicate, std::chrono::milliseconds wait) {
    (void)co_await manager->WaitForDevice(std::move(predicate), wait);
}

using ManagerPtr = std::shared_ptr<Brindlewave::Bluetooth::Pairing::IBtPairingManager>;

plat::Task<void> StopOnBt(ManagerPtr manager) {
    co_await manager->StopPairingSession();
    Logger::Log("done", "StopPairingSession");
}

plat::Task<void> PairOnBt(ManagerPtr manager, PairingDeviceList list, bool dualPairing) {
    co_await manager->PairWithAnyDevice(std::move(list), BtPairingConfig::GetSupportedPairingKinds(),
                                        dualPairing);
    Logger::Log("done", "PairWithAnyDevice");
}

plat::Task<void> UnpairOnBt(std::shared_ptr<BtUnpairingManager> unpairing, std::string btId,
                            std::string name, std::string bleId) {
    const auto sides = co_await unpairing->UnpairDevice(std::move(btId), 0, std::move(name),
                                                        std::move(bleId));
    const auto result = BtPairingManagerWrapper::UnpairingResult(sides);
    if (result != 0) {
        throw BtPairingException(static_cast<BtPairingError>(result));
    }
}

plat::Task<std::string> FindMatchOnBt(
    std::shared_ptr<Brindlewave::Bluetooth::Pairing::IDualPairingDeviceProvider> provider,
    std::shared_ptr<PairingDeviceInfo> info) {
    const auto match = co_await provider->FindMatchingDevice(std::move(info));
    if (!match) {
        Logger::Log("not found", "FindMatchingDualModeDeviceId");
        co_return std::string();
    }
    Logger::LogPrivate("found id=" + match->Id, "FindMatchingDualModeDeviceId");
    co_return match->Id;
}

std::shared_ptr<PairingDeviceInfo> ConvertFromUwpDevice(const Model::PairingDeviceInfoUwp& device) {
    auto info = std::make_shared<PairingDeviceInfo>();
    info->Id = device.Id();
    info->Name = device.Name();
    info->Paired = device.Paired();
    info->Type = static_cast<BluetoothType>(device.Type());
    return info;
}

}  // namespace

std::shared_ptr<BtPairingManagerWrapper> BtPairingManagerWrapper::Create() {
    return std::make_shared<BtPairingManagerWrapper>();
}

std::shared_ptr<BtPairingManagerWrapper> BtPairingManagerWrapper::Create(plat::ioc::Resolver&) {
    return Create();
}

void BtPairingManagerWrapper::Init(std::shared_ptr<Factory> classFactory) {
    Logger::LogFunction();
    if (!classFactory) {
        throw plat::ArgumentNullException("classFactory");
    }
    {
        // Script can call Init too; subscribing again would raise every manager event twice.
        const std::lock_guard lock(_mutex);
        if (_pairingManager) {
            Logger::Log(level_enum::warn, "already initialized, ignoring");
            return;
        }
    }
    auto manager = classFactory->Resolve<Manager>();
    std::weak_ptr<BtPairingManagerWrapper> weak = weak_from_this();
    Subscriptions tokens;
    tokens.devicesChanged = manager->DevicesChanged().Add([weak] {
        if (auto self = weak.lock()) {
            self->OnDevicesChanged();
        }
    });
    tokens.searchCompleted = manager->SearchCompleted().Add([weak] {
        if (auto self = weak.lock()) {
            self->OnSearchCompleted();
        }
    });
    tokens.devicePairingRequested =
        manager->DevicePairingRequested().Add([weak](const std::string& pin, int kind) {
            if (auto self = weak.lock()) {
                self->OnDevicePairingRequested(pin, kind);
            }
        });
    tokens.devicePaired =
        manager->DevicePaired().Add([weak](const std::shared_ptr<PairingDeviceInfo>& info) {
            if (auto self = weak.lock()) {
                self->OnDevicePaired(info);
            }
        });
    tokens.dualPairingNotFound = manager->DualPairingNotFound().Add([weak](BluetoothType type) {
        if (auto self = weak.lock()) {
            self->OnDualPairingNotFound(type);
        }
    });
    auto dualProvider = classFactory->Resolve<DualProvider>();
    const std::lock_guard lock(_mutex);
    _classFactory = std::move(classFactory);
    _pairingManager = std::move(manager);
    _dualPairingDeviceProvider = std::move(dualProvider);
    _subscriptions = tokens;
}

plat::Task<std::int32_t> BtPairingManagerWrapper::StartPairingSession(std::int32_t sessionType) {
    Logger::LogFunction();
    auto self = shared_from_this();
    return DoPairingAction([self, sessionType] {
        return self->RequireManager()->StartPairingSession(static_cast<BluetoothType>(sessionType));
    });
}

plat::Task<std::int32_t> BtPairingManagerWrapper::StopPairingSession() {
    Logger::LogFunction();
    auto self = shared_from_this();
    return DoPairingAction([self] { return StopOnBt(self->RequireManager()); });
}

void BtPairingManagerWrapper::RefreshDevices() {
    Logger::LogFunction();
    RequireManager()->RefreshDevices();
}

std::vector<BtPairingManagerWrapper::DeviceUwp> BtPairingManagerWrapper::GetDevices() {
    Logger::LogFunction();
    const auto devices = RequireManager()->GetDevices();
    std::vector<DeviceUwp> converted;
    converted.reserve(devices.size());
    for (const auto& device : devices) {
        converted.push_back(std::make_shared<Model::PairingDeviceInfoUwp>(*device));
    }
    return converted;
}

plat::Task<std::int32_t> BtPairingManagerWrapper::WaitForDevice(std::string name,
                                                                std::int32_t waitMillis) {
    Logger::LogPrivate("name=" + name);
    auto predicates = RequireFactory()->Resolve<IPairingDevicePredicateProvider>();
    return WaitWithPredicate(predicates->GetMatchNamePredicate(std::move(name)), waitMillis);
}

plat::Task<std::int32_t> BtPairingManagerWrapper::WaitForDeviceWithUuid(std::string uuid,
                                                                        std::int32_t waitMillis) {
    Logger::Log("uuid=" + uuid);
    const auto parsed = plat::Guid::Parse(uuid);
    auto predicates = RequireFactory()->Resolve<IPairingDevicePredicateProvider>();
    return WaitWithPredicate(predicates->GetMatchUuidPredicate(parsed), waitMillis);
}

plat::Task<std::int32_t> BtPairingManagerWrapper::WaitWithPredicate(PairingDevicePredicate predicate,
                                                                    std::int32_t waitMillis) {
    auto self = shared_from_this();
    const std::chrono::milliseconds wait{waitMillis};
    return DoPairingAction([self, predicate = std::move(predicate), wait] {
        return WaitOnManager(self->RequireManager(), predicate, wait);
    });
}

plat::Task<std::int32_t> BtPairingManagerWrapper::PairWithAnyDevice(std::vector<DeviceUwp> devicesUwp,
                                                                    bool dualPairing) {
    Logger::LogFunction();
    PairingDeviceList list;
    list.reserve(devicesUwp.size());
    for (const auto& device : devicesUwp) {
        if (!device) {
            throw plat::ArgumentNullException("devicesUwp");
        }
        list.push_back(ConvertFromUwpDevice(*device));
    }
    auto self = shared_from_this();
    return DoPairingAction([self, list = std::move(list), dualPairing] {
        return PairOnBt(self->RequireManager(), list, dualPairing);
    });
}

void BtPairingManagerWrapper::AcceptPairing(std::string pin) {
    Logger::LogPrivate("pin=" + pin);
    RequireManager()->AcceptPairing(std::move(pin));
}

plat::Task<std::string> BtPairingManagerWrapper::FindMatchingDualModeDeviceId(std::string id,
                                                                              std::string name,
                                                                              std::int32_t type) {
    Logger::LogPrivate("id=" + id);
    auto info = std::make_shared<PairingDeviceInfo>();
    info->Id = std::move(id);
    info->Name = std::move(name);
    info->Paired = true;
    info->Type = static_cast<BluetoothType>(type);
    auto self = shared_from_this();
    return BtThreading::PostAsync<std::string>(
        [self, info] { return FindMatchOnBt(self->RequireDualProvider(), info); });
}

plat::Task<std::int32_t> BtPairingManagerWrapper::UnpairDevice(std::string btId, std::string bleId,
                                                               std::string name) {
    auto unpairing = RequireFactory()->Resolve<BtUnpairingManager>();
    return DoPairingAction([unpairing, btId = std::move(btId), bleId = std::move(bleId),
                            name = std::move(name)] { return UnpairOnBt(unpairing, btId, name, bleId); });
}

std::int32_t BtPairingManagerWrapper::UnpairingResult(
    std::pair<UnpairingStatus, UnpairingStatus> sides) {
    if (sides.first == UnpairingStatus::Unpaired || sides.second == UnpairingStatus::Unpaired) {
        return 0;
    }
    if (sides.first == UnpairingStatus::AlreadyUnpaired &&
        sides.second == UnpairingStatus::AlreadyUnpaired) {
        return static_cast<std::int32_t>(BtPairingError::UnpairingDeviceNoFound);
    }
    return static_cast<std::int32_t>(BtPairingError::UnpairingFailed);
}

void BtPairingManagerWrapper::Dispose() {
    Logger::LogFunction();
    std::shared_ptr<Manager> manager;
    Subscriptions tokens;
    {
        const std::lock_guard lock(_mutex);
        manager = std::exchange(_pairingManager, nullptr);
        _dualPairingDeviceProvider.reset();
        tokens = _subscriptions;
    }
    if (manager) {
        manager->DevicesChanged().Remove(tokens.devicesChanged);
        manager->SearchCompleted().Remove(tokens.searchCompleted);
        manager->DevicePairingRequested().Remove(tokens.devicePairingRequested);
        manager->DevicePaired().Remove(tokens.devicePaired);
        manager->DualPairingNotFound().Remove(tokens.dualPairingNotFound);
    }
}

std::shared_ptr<BtPairingManagerWrapper::Factory> BtPairingManagerWrapper::RequireFactory() const {
    const std::lock_guard lock(_mutex);
    if (!_classFactory) {
        throw plat::NullReferenceException(kNullMember);
    }
    return _classFactory;
}

std::shared_ptr<BtPairingManagerWrapper::Manager> BtPairingManagerWrapper::RequireManager() const {
    const std::lock_guard lock(_mutex);
    if (!_pairingManager) {
        throw plat::NullReferenceException(kNullMember);
    }
    return _pairingManager;
}

std::shared_ptr<BtPairingManagerWrapper::DualProvider> BtPairingManagerWrapper::RequireDualProvider()
    const {
    const std::lock_guard lock(_mutex);
    if (!_dualPairingDeviceProvider) {
        throw plat::NullReferenceException(kNullMember);
    }
    return _dualPairingDeviceProvider;
}

void BtPairingManagerWrapper::RaiseOnMainThread(std::function<void(BtPairingManagerWrapper&)> raise) {
    std::weak_ptr<BtPairingManagerWrapper> weak = weak_from_this();
    Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(
        [weak, raise = std::move(raise)] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            try {
                raise(*self);
            } catch (...) {
                Logger::Log(level_enum::err,
                            ExceptionUtils::ToStringNoStack(std::current_exception()),
                            "RaiseOnMainThread");
            }
        },
        false);
}

void BtPairingManagerWrapper::OnDevicesChanged() {
    Logger::LogFunction();
    RaiseOnMainThread([](BtPairingManagerWrapper& self) {
        Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(self._devicesChangedEvent, self);
    });
}

void BtPairingManagerWrapper::OnSearchCompleted() {
    Logger::LogFunction();
    RaiseOnMainThread([](BtPairingManagerWrapper& self) {
        Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(self._searchCompletedEvent, self);
    });
}

void BtPairingManagerWrapper::OnDevicePairingRequested(const std::string& pin, int kind) {
    Logger::LogFunction();
    RaiseOnMainThread([pin, kind](BtPairingManagerWrapper& self) {
        Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(
            self._devicePairingRequestedEvent, self, pin, static_cast<std::int32_t>(kind));
    });
}

void BtPairingManagerWrapper::OnDevicePaired(const std::shared_ptr<PairingDeviceInfo>& info) {
    Logger::LogFunction();
    if (!info) {
        return;
    }
    auto device = std::make_shared<Model::PairingDeviceInfoUwp>(*info);
    RaiseOnMainThread([device](BtPairingManagerWrapper& self) {
        Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(self._devicePairedEvent, self,
                                                                        device);
    });
}

void BtPairingManagerWrapper::OnDualPairingNotFound(BluetoothType type) {
    Logger::LogFunction();
    RaiseOnMainThread([type](BtPairingManagerWrapper& self) {
        Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(
            self._dualPairingNotFoundEvent, self, static_cast<std::int32_t>(type));
    });
}

}  // namespace LinkdeckBtPwa::WebObjects::Pairing
