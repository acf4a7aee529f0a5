#include "LinkdeckBtPwa/WebObjects/ConnectionPolicy.h"

#include <utility>

#include "BleClient/SafeToConnectBleDetector.h"
#include "BleClient/SafeToConnectBtDetector.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Logging/Logger.h"
#include "Ble/UiPost.h"
#include "plat/Exception.h"

namespace LinkdeckBtPwa::WebObjects {

using Brindlewave::Bluetooth::BleClient::BleDeviceInfo;
using Brindlewave::Bluetooth::Threading::BtThreading;
using Brindlewave::UiCommon::Logger;
using Brindlewave::UiCommon::level_enum;

std::shared_ptr<ConnectionPolicy> ConnectionPolicy::Create() {
    return std::make_shared<ConnectionPolicy>();
}

std::shared_ptr<ConnectionPolicy> ConnectionPolicy::Create(plat::ioc::Resolver&) {
    return Create();
}

void ConnectionPolicy::Init(std::shared_ptr<Brindlewave::Factory::IClassFactory> classFactory,
                            bool ble) {
    Logger::LogFunction();
    if (!classFactory) {
        throw plat::ArgumentNullException("classFactory");
    }
    _classFactory = std::move(classFactory);
    _ble = ble;
}

std::shared_ptr<ConnectionPolicy::Detector> ConnectionPolicy::ResolveDetector() const {
    if (!_classFactory) {
        throw plat::NullReferenceException("the class factory is not set");
    }
    using namespace Brindlewave::Bluetooth::BleClient;
    if (_ble) {
        return _classFactory->Resolve<SafeToConnectBleDetector>();
    }
    return _classFactory->Resolve<SafeToConnectBtDetector>();
}

plat::Task<std::int32_t> ConnectionPolicy::start(std::string btId, std::string bleId) {
    Logger::LogFunction("start");
    auto self = shared_from_this();
    if (self->_safeToConnectDetector) {
        Logger::Log(level_enum::err, "already started", "start");
        co_return 0;
    }
    auto detector = self->ResolveDetector();
    if (!detector) {
        throw plat::NullReferenceException("no safe-to-connect detector");
    }
    self->_safeToConnectDetector = detector;
    std::weak_ptr<ConnectionPolicy> weak = self;
    self->_stateToken = detector->StateChanged().Add([weak] {
        if (!weak.lock()) {
            return;
        }
        detail::PostToUi([weak] {
            if (auto policy = weak.lock()) {
                Brindlewave::Delegates::DelegateExtensions::InvokeConditionally(
                    policy->_policyChanged, *policy);
            }
        });
    });
    auto run = [detector, btId = std::move(btId), bleId = std::move(bleId)]() -> plat::Task<void> {
        auto started = detector->Start(btId, BleDeviceInfo(std::nullopt, bleId));
        const auto id = std::to_string(started.Id());
        Logger::Log("before starting safe to connect detector, id: " + id, "start");
        co_await started;
        Logger::Log("after starting safe to connect detector id: " + id, "start");
    };
    co_await BtThreading::PostAsync(std::move(run));
    co_return 0;
}

void ConnectionPolicy::stop() {
    Logger::LogFunction("stop");
    if (!_safeToConnectDetector) {
        return;
    }
    Logger::Log("releasing", "stop");
    auto detector = std::exchange(_safeToConnectDetector, nullptr);
    detector->StateChanged().Remove(_stateToken);
    _classFactory->Release(detector);
}

bool ConnectionPolicy::canConnect() const {
    return _safeToConnectDetector && _safeToConnectDetector->CanConnect();
}

void ConnectionPolicy::Dispose() {
    Logger::LogFunction();
    if (_safeToConnectDetector) {
        _safeToConnectDetector->StateChanged().Remove(_stateToken);
    }
}

}  // namespace LinkdeckBtPwa::WebObjects
