#include <exception>
#include <utility>

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "CommonUniversal/DI/ClassFactory.h"
#include "LinkdeckBtPwa/WebObjects/Bluetooth/BtDiscovery.h"
#include "plat/Exception.h"

namespace LinkdeckBtPwa::WebObjects::Bluetooth {
namespace {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

constexpr const char* kDummyUuid = "00000000-0000-0000-0000-000000000000";

}  // namespace

BtDiscovery::BtDiscovery() : BtDiscovery(nullptr) {}

BtDiscovery::BtDiscovery(std::shared_ptr<plat::bluetooth::IRfcomm> rfcomm)
    : _rfcomm(std::move(rfcomm)), _dummyGuid(plat::Guid::Parse(kDummyUuid)) {
    Logger::LogFunction(".ctor");
}

std::shared_ptr<BtDiscovery> BtDiscovery::Create() { return std::make_shared<BtDiscovery>(); }

std::shared_ptr<BtDiscovery> BtDiscovery::Create(plat::ioc::Resolver&) { return Create(); }

std::shared_ptr<BtDiscovery> BtDiscovery::Create(std::shared_ptr<plat::bluetooth::IRfcomm> rfcomm) {
    return std::make_shared<BtDiscovery>(std::move(rfcomm));
}

plat::Task<void> BtDiscovery::EnableBtDiscovery() {
    Logger::LogFunction("Enabling BT discovery.");
    auto self = shared_from_this();
    auto locked = [self] { return self->EnableLocked(); };
    return _lock.InvokeTaskLocked(std::move(locked), "EnableBtDiscovery");
}

plat::Task<void> BtDiscovery::EnableLocked() {
    try {
        std::shared_ptr<plat::bluetooth::IRfcommServiceProvider> provider;
        std::shared_ptr<plat::net::IStreamSocketListener> listener;
        {
            const std::lock_guard lock(_mutex);
            if (_isDiscoverable) {
                co_return;
            }
            provider = _rfcommProvider;
            listener = _socketListener;
        }
        if (!provider || !listener) {
            const auto rfcomm = Rfcomm();
            provider = co_await rfcomm->CreateServiceProviderAsync(
                plat::bluetooth::RfcommServiceId::FromUuid(_dummyGuid));
            {
                const std::lock_guard lock(_mutex);
                _rfcommProvider = provider;
            }
            // Kept only once bound: an unbound listener kept after a failed bind would make
            // every later enable fail, and disable (not discoverable) would never drop it.
            listener = rfcomm->CreateListener();
            co_await listener->BindServiceNameAsync(
                provider->ServiceId().AsString(),
                plat::net::SocketProtectionLevel::BluetoothEncryptionAllowNullAuthentication);
            const std::lock_guard lock(_mutex);
            _socketListener = listener;
        }
        Logger::Log("Start advertising.", "EnableBtDiscovery");
        provider->StartAdvertising(listener, true);
        const std::lock_guard lock(_mutex);
        _isDiscoverable = true;
    } catch (...) {
        Logger::Log(level_enum::err,
                    fmt::format("BTDiscovery error: ${0}", ExceptionUtils::ToStringNoStack(std::current_exception())),
                    "EnableBtDiscovery");
        throw;
    }
}

void BtDiscovery::DisableBtDiscovery() {
    Logger::LogFunction("DisableBtDiscovery");
    std::shared_ptr<plat::bluetooth::IRfcommServiceProvider> provider;
    std::shared_ptr<plat::net::IStreamSocketListener> listener;
    {
        const std::lock_guard lock(_mutex);
        if (!_isDiscoverable) {
            return;
        }
        _isDiscoverable = false;
        provider = std::exchange(_rfcommProvider, nullptr);
        listener = std::exchange(_socketListener, nullptr);
    }
    Logger::Log("Stop advertising.", "DisableBtDiscovery");
    if (provider) {
        provider->StopAdvertising();
    }
    if (listener) {
        listener->Close();
    }
}

std::shared_ptr<plat::bluetooth::IRfcomm> BtDiscovery::Rfcomm() {
    const std::lock_guard lock(_mutex);
    if (!_rfcomm) {
        _rfcomm = Brindlewave::DI::ClassFactory().Resolve<plat::bluetooth::IRfcomm>();
    }
    if (!_rfcomm) {
        throw plat::NullReferenceException("no RFCOMM layer is registered");
    }
    return _rfcomm;
}

}  // namespace LinkdeckBtPwa::WebObjects::Bluetooth
