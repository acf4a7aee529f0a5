#pragma once

// A class factory that serves the two services the OBEX classes resolve, for tests and
// benchmarks that run them without the process's container.

#include <any>
#include <memory>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "Common/Factory/IClassFactory.h"
#include "plat/Exception.h"
#include "plat/bluetooth/Rfcomm.h"

namespace ObexWrapper::Testing {

// Serves the two services the OBEX classes resolve.
class FixedClassFactory final : public Brindlewave::Factory::IClassFactory {
public:
    FixedClassFactory(std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> devices,
                     std::shared_ptr<plat::bluetooth::IRfcomm> rfcomm)
        : devices_(std::move(devices)), rfcomm_(std::move(rfcomm)) {}

protected:
    std::any ResolveService(const plat::ioc::ServiceId& service, std::optional<std::string_view>,
                            const plat::ioc::Arguments&) override {
        if (service == plat::ioc::ServiceId::Of<Brindlewave::Bluetooth::IBtDeviceFactory>()) {
            return devices_;
        }
        if (service == plat::ioc::ServiceId::Of<plat::bluetooth::IRfcomm>()) {
            return rfcomm_;
        }
        throw plat::InvalidOperationException("not registered");
    }
    std::vector<std::any> ResolveAllServices(const plat::ioc::ServiceId&) override { return {}; }
    void ReleaseInstance(const void*) override {}

private:
    std::shared_ptr<Brindlewave::Bluetooth::IBtDeviceFactory> devices_;
    std::shared_ptr<plat::bluetooth::IRfcomm> rfcomm_;
};

}  // namespace ObexWrapper::Testing
