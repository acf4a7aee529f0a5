#pragma once

// The device rows of the Bluetooth web objects' tests over the simulated phone, and the
// recorders their events go to.

#include <memory>
#include <vector>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "Common/Factory/IClassFactory.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "Common/Testing/RecordingLogger.h"
#include "PairingTestSupport.h"
#include "SimFixture.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"
#include "plat/ioc/IInstaller.h"

namespace LinkdeckBtPwa::Testing {

class DeviceRows final : public plat::ioc::IInstaller {
public:
    void Install(plat::ioc::Container& container) override {
        using namespace Brindlewave::Bluetooth;
        container.Register(plat::ioc::Component<BtDeviceFactory>().For<IBtDeviceFactory>());
    }
};

// The simulated phone with a session container holding the device rows.
class DeviceFixture : public Brindlewave::Bluetooth::Testing::SimFixture {
protected:
    DeviceFixture() {
        Brindlewave::DI::ClassContainer::Register({std::make_shared<DeviceRows>()});
        factory = Brindlewave::DI::ClassContainer::Resolve<Brindlewave::Factory::IClassFactory>();
    }
    ~DeviceFixture() override {
        factory.reset();
        loop->RunUntilIdle();
        Brindlewave::DI::ClassContainer::Unregister();
        loop->RunUntilIdle();
    }

    // Drains the loop (and the pool work it waits for) until `task` completes.
    template <typename T>
    T Finish(const plat::Task<T>& task) {
        EXPECT_TRUE(Brindlewave::Bluetooth::Pairing::Testing::PumpUntil(
            *loop, [&] { return task.IsCompleted(); }));
        return task.Get();
    }
    // Drains until the pool's answers have landed as well.
    void Settle() {
        Finish(sim->WhenIdle());
        loop->RunUntilIdle();
    }

    // Drains until `done` holds.
    template <typename Predicate>
    void WaitUntil(Predicate done) {
        EXPECT_TRUE(Brindlewave::Bluetooth::Pairing::Testing::PumpUntil(*loop, done));
    }
    // Drains until `text` has been logged `count` times.
    void WaitForLogged(const std::string& text, std::size_t count) {
        WaitUntil([&] { return Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, text) >= count; });
    }

    Brindlewave::Testing::ScopedRecordingLogger log;
    std::shared_ptr<Brindlewave::Factory::IClassFactory> factory;
};

}  // namespace LinkdeckBtPwa::Testing
