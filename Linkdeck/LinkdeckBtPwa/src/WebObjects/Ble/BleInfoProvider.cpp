#include "LinkdeckBtPwa/WebObjects/Ble/BleInfoProvider.h"

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Logging/Logger.h"
#include "UiPost.h"
#include "plat/Exception.h"

namespace LinkdeckBtPwa::WebObjects::Ble {

using Brindlewave::UiCommon::Logger;

BleInfoProvider::BleInfoProvider() {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<BleInfoProvider> BleInfoProvider::Create() {
    return std::make_shared<BleInfoProvider>();
}

std::shared_ptr<BleInfoProvider> BleInfoProvider::Create(plat::ioc::Resolver&) {
    return Create();
}

void BleInfoProvider::Init(const std::shared_ptr<Brindlewave::Factory::IClassFactory>& classFactory) {
    Logger::LogFunction();
    if (!classFactory) {
        throw plat::ArgumentNullException("classFactory");
    }
    _blePairingState = classFactory->Resolve<PairingState>();
    _bleHealthMonitor = classFactory->Resolve<HealthMonitor>();
    std::weak_ptr<BleInfoProvider> weak = weak_from_this();
    _pairingToken = _blePairingState->DevicePairingChanged().Add([weak](bool) {
        if (!weak.lock()) {
            return;
        }
        Logger::LogFunction("OnDevicePairingChanged");
        detail::PostToUi([weak] {
            if (auto self = weak.lock()) {
                Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(
                    self->_pairingStateChanged, *self);
            }
        });
    });
}

const BleInfoProvider::PairingState& BleInfoProvider::Pairing() const {
    if (!_blePairingState) {
        throw plat::NullReferenceException("the pairing state is not set");
    }
    return *_blePairingState;
}

const BleInfoProvider::HealthMonitor& BleInfoProvider::Health() const {
    if (!_bleHealthMonitor) {
        throw plat::NullReferenceException("the health monitor is not set");
    }
    return *_bleHealthMonitor;
}

bool BleInfoProvider::IsPcPaired() const { return Pairing().IsPcPaired(); }
bool BleInfoProvider::IsPairedFromPcOnly() const { return Pairing().IsPairedFromPcOnly(); }
bool BleInfoProvider::WasPhoneUnpaired() const { return Pairing().WasPhoneUnpaired(); }
bool BleInfoProvider::WasPcUnpairedSinceBoot() const { return Health().WasPcUnpairedSinceBoot(); }
bool BleInfoProvider::IsWindowsDisconnectionBug() const { return Health().IsWindowsDisconnectionBug(); }
bool BleInfoProvider::IsPcBleStuck() const { return Health().IsWindowsRpcHang(); }
bool BleInfoProvider::IsPcBleRpcDown() const { return Health().IsWindowsRpcDown(); }

void BleInfoProvider::Dispose() {
    Logger::LogFunction();
    if (_blePairingState) {
        _blePairingState->DevicePairingChanged().Remove(_pairingToken);
    }
}

}  // namespace LinkdeckBtPwa::WebObjects::Ble
