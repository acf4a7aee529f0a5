#pragma once

// The message object over the stand-in core's message-access session and a simulated phone
// serving its sample store: a UI loop of the test's own as the main dispatcher (where the
// core answers), a script loop from which the test calls (its context is what Connect
// captures), and a manual clock for the unusable-id delay. Every event the object raises is
// recorded as text with the thread it ran on.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "CallbackTestSupport.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "CoreSwigUwp/obex/ObexPINVOKE.h"
#include "LinkdeckBtPwa/WebObjects/Obex/ObexSmsServiceWrapper.h"
#include "ObexLib/Testing/PhoneMapService.h"
#include "ObexLib/Testing/SimMapPhone.h"
#include "ObexWrapper/CoreObexHost.h"
#include "ObexWrapper/Testing/FixedClassFactory.h"
#include "Support/Loops.h"
#include "Support/MainDispatcher.h"
#include "corepwa/host.h"
#include "corepwa/testing.h"
#include "plat/Clock.h"
#include "plat/EventLoop.h"

namespace LinkdeckBtPwa::Testing {

inline constexpr std::uint64_t kMapPhoneAddress = 0xA4C3F0778899ULL;
inline constexpr const char* kMapPhoneId = "Bluetooth#Bluetooth00:1a:7d:da:71:13-a4:c3:f0:77:88:99";
inline constexpr const char* kAliceConversation = "0123456789ABCDEF0123456789ABCDEF";

class SmsRig : public ::testing::Test {
protected:
    static constexpr std::chrono::seconds kDeadline{20};

    SmsRig() {
        Brindlewave::Swig::obex::ObexPINVOKE::EnsureRegistered();
        ObexWrapper::RegisterCoreObexHost(
            std::make_shared<ObexWrapper::Testing::FixedClassFactory>(
                std::make_shared<Brindlewave::Bluetooth::BtDeviceFactory>(), simPhone.rfcomm),
            nullptr);
        EXPECT_TRUE(simPhone.map->Offer().WaitFor(kDeadline));
        sms = Obex::ObexSmsServiceWrapper::Create(clock);
        Record(*sms);
    }
    ~SmsRig() override {
        if (sms) {
            (void)Finish(sms->Disconnect());
            plat::corepwa::testing::FlushSmsSession(sms->ServiceHandle());
            DrainUi();
            DrainScript();
            sms.reset();
        }
        simPhone.map->Stop();
        plat::corepwa::host::RegisterObexHost({});
        plat::corepwa::testing::RunOnCoreThread([] {});
        DrainUi();
        DrainScript();
        EXPECT_TRUE(bluetooth->QuitSafely().WaitFor(kDeadline));
    }

    // Every event of `wrapper` as "<event> <payload>", and whether it ran on the script loop.
    void Record(Obex::ObexSmsServiceWrapper& wrapper) {
        const auto add = [this](std::string text) {
            events.Add(std::move(text));
            offScript += script->HasThreadAccess() ? 0 : 1;
        };
        (void)wrapper.ConnectionStateChanged().Add(
            [add](common::ProfileConnState state) { add("state " + std::to_string(static_cast<int>(state))); });
        (void)wrapper.IncomingMessage.Add([add](const Obex::ObexSmsServiceWrapper::Message& message) {
            add("incoming " + message->text().value_or("<null>"));
        });
        (void)wrapper.OutgoingMessage.Add([add](const Obex::ObexSmsServiceWrapper::Message& message) {
            add("outgoing " + message->text().value_or("<null>"));
        });
        (void)wrapper.SendStatusChanged.Add(
            [add](const std::shared_ptr<Obex::model::sms::MessageSendStatusChangedArgs>& args) {
                add("sent " + args->handle().value_or("<null>") + (args->succeeded() ? " ok" : " failed"));
            });
        (void)wrapper.DeliveryStatusChanged.Add(
            [add](const std::string& handle, bool ok) { add("delivered " + handle + (ok ? " ok" : " failed")); });
        (void)wrapper.MessageShift.Add([add](const std::shared_ptr<Obex::model::sms::MessageShiftEventArgs>& args) {
            add("shift " + args->handle().value_or("") + " " + args->oldFolder().value_or("") + " " +
                args->newFolder().value_or(""));
        });
        (void)wrapper.ReadStatusChanged.Add(
            [add](const std::string& handle, bool read) { add("read " + handle + (read ? " yes" : " no")); });
        (void)wrapper.MessageDeleted.Add(
            [add](const std::string& handle, const std::string& folder) { add("deleted " + handle + " " + folder); });
    }

    // Calls `work` on the script loop, the way script calls arrive, and returns what it gave.
    template <typename F>
    auto OnScript(F work) {
        return LinkdeckPwa::Testing::RunOn(*script, std::move(work));
    }
    std::int32_t ConnectFromScript(const std::string& id = kMapPhoneId) {
        return Finish(OnScript([&] { return sms->Connect(id); }));
    }
    // Connects from script and waits for the outcome's event.
    void ConnectAndWait() {
        const auto before = events.Values().size();
        ASSERT_EQ(ConnectFromScript(), 0);
        ASSERT_TRUE(WaitForEvents(before + 1));
        ASSERT_EQ(events.Values()[before], "state 1");
    }
    template <typename T>
    T Finish(const plat::Task<T>& task) {
        EXPECT_TRUE(task.WaitFor(kDeadline));
        return task.Get();
    }
    // The core's queued work handed over, then the UI loop, then the script loop run dry.
    void Settle() {
        plat::corepwa::testing::FlushSmsSession(sms->ServiceHandle());
        DrainUi();
        DrainScript();
    }
    void DrainUi() { LinkdeckPwa::Testing::Flush(*ui); }
    void DrainScript() { LinkdeckPwa::Testing::Flush(*script); }
    [[nodiscard]] bool WaitForEvents(std::size_t count) { return events.WaitFor(count, kDeadline); }

    // The Bluetooth thread of the rig's own, so no later rig inherits this one's UI loop.
    std::shared_ptr<Brindlewave::Threading::DedicatedDispatcher> bluetooth =
        std::make_shared<Brindlewave::Threading::DedicatedDispatcher>("SmsRig", true);
    Brindlewave::Bluetooth::Threading::ScopedBtDispatcher onBluetooth{bluetooth};
    ObexLib::Testing::SimMapPhone simPhone{kMapPhoneAddress, ObexLib::Testing::SamplePhoneMapStore()};
    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
    std::unique_ptr<plat::EventLoop> ui = plat::EventLoop::Start("ui");
    LinkdeckPwa::Testing::ScopedMainDispatcher main{*ui};
    std::unique_ptr<plat::EventLoop> script = plat::EventLoop::Start("script");
    std::shared_ptr<Obex::ObexSmsServiceWrapper> sms;
    Brindlewave::Swig::testing::Arrivals<std::string> events;
    std::atomic<int> offScript{0};
};

}  // namespace LinkdeckBtPwa::Testing
