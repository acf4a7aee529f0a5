#pragma once

// The HID service and its input context over the core's HID client and the recorder role (the
// PC's HID link has no simulated peer), with a UI thread of the test's own as the main
// dispatcher, a manual clock and a container holding the input context.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "CallbackTestSupport.h"
#include "Common/Factory/IClassFactory.h"
#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "CoreSwigUwp/input/InputPINVOKE.h"
#include "LinkdeckBtPwa/WebObjects/Input/HidServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Input/InputContextWrapper.h"
#include "PairingTestSupport.h"
#include "Support/Loops.h"
#include "Support/MainDispatcher.h"
#include "corepwa/host.h"
#include "corepwa/testing.h"
#include "plat/Clock.h"
#include "plat/EventLoop.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"
#include "plat/ioc/IInstaller.h"

namespace LinkdeckBtPwa::Testing {

using Brindlewave::Swig::testing::Arrivals;

class InputRows final : public plat::ioc::IInstaller {
public:
    void Install(plat::ioc::Container& container) override {
        container.Register(plat::ioc::Component<WebObjects::Input::InputContextWrapper>());
    }
};

// A phone id of the simulated kind, carrying the address the core is handed.
inline constexpr const char* kPhoneId = "Bluetooth#Bluetooth00:1a:7d:da:71:13-a4:c3:f0:11:22:33";
inline constexpr const char* kPhoneAddress = "A4:C3:F0:11:22:33";

class InputRig : public ::testing::Test {
protected:
    InputRig() {
        Brindlewave::Swig::input::InputPINVOKE::EnsureRegistered();
        plat::corepwa::host::RegisterHidDevice(role);
        Brindlewave::DI::ClassContainer::Register({std::make_shared<InputRows>()});
        factory = Brindlewave::DI::ClassContainer::Resolve<Brindlewave::Factory::IClassFactory>();
        hid = std::make_shared<WebObjects::Input::HidServiceWrapper>(clock);
        hid->Init(factory);
        input = factory->Resolve<WebObjects::Input::InputContextWrapper>();
        (void)hid->ConnectionStateChanged().Add(
            [this](common::ProfileConnState state) { states.Add(state); });
    }
    ~InputRig() override {
        // The core's worker lets go of the client before the UI thread stops.
        if (const auto handle = hid->ClientHandle()) {
            plat::corepwa::testing::FlushHidClient(handle);
        }
        LinkdeckPwa::Testing::Flush(*ui);
        hid.reset();
        input.reset();
        factory.reset();
        Brindlewave::DI::ClassContainer::Unregister();
        plat::corepwa::host::RegisterHidDevice(nullptr);
    }

    // Runs `work` on the UI thread and waits for it, the way script calls arrive.
    template <typename F>
    auto OnUi(F work) {
        return LinkdeckPwa::Testing::RunOn(*ui, std::move(work));
    }
    template <typename T>
    T Finish(const plat::Task<T>& task) {
        EXPECT_TRUE(task.WaitFor(std::chrono::seconds(20)));
        return task.Get();
    }
    // Waits until the core's worker ran what it had queued for the current client, so its
    // deliveries are queued on the UI thread.
    void FlushClient() { plat::corepwa::testing::FlushHidClient(hid->ClientHandle()); }
    // Waits until everything queued on the UI thread so far has run.
    void DrainUi() { LinkdeckPwa::Testing::Flush(*ui); }
    // Waits until `text` has been logged `count` times, then lets the UI thread catch up.
    void WaitForLogged(const std::string& text, std::size_t count = 1) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, text) < count &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::yield();
        }
        EXPECT_GE(Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, text), count) << text;
        DrainUi();
    }

    Brindlewave::Testing::ScopedRecordingLogger log;
    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
    std::shared_ptr<plat::corepwa::testing::HidDeviceRecorder> role =
        std::make_shared<plat::corepwa::testing::HidDeviceRecorder>();
    std::unique_ptr<plat::EventLoop> ui = plat::EventLoop::Start("ui");
    LinkdeckPwa::Testing::ScopedMainDispatcher main{*ui};
    std::shared_ptr<Brindlewave::Factory::IClassFactory> factory;
    std::shared_ptr<WebObjects::Input::HidServiceWrapper> hid;
    std::shared_ptr<WebObjects::Input::InputContextWrapper> input;
    Arrivals<common::ProfileConnState> states;
};

}  // namespace LinkdeckBtPwa::Testing
