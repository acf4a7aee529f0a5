#pragma once

// What the message and phonebook objects' rigs share: a UI loop of the test's own as the main
// dispatcher (where the core answers), a script loop from which the test calls (its context
// is what Connect captures), a Bluetooth thread of the rig's own, the app's OBEX host over a
// simulated phone's radio, and a manual clock for the unusable-id delay. Events are recorded
// as text, with a count of those that ran off the script loop.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "BluetoothUtils/Threading/BtThreading.h"
#include "CallbackTestSupport.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "CoreSwigUwp/obex/ObexPINVOKE.h"
#include "LinkdeckBtPwa/common/ProfileConnState.h"
#include "ObexWrapper/CoreObexHost.h"
#include "ObexWrapper/Testing/FixedClassFactory.h"
#include "Support/Loops.h"
#include "Support/MainDispatcher.h"
#include "corepwa/host.h"
#include "corepwa/testing.h"
#include "plat/Clock.h"
#include "plat/EventLoop.h"

namespace LinkdeckBtPwa::Testing {

class ObexWebRig : public ::testing::Test {
protected:
    static constexpr std::chrono::seconds kDeadline{20};

    explicit ObexWebRig(const char* name)
        : bluetooth(std::make_shared<Brindlewave::Threading::DedicatedDispatcher>(name, true)) {
        Brindlewave::Swig::obex::ObexPINVOKE::EnsureRegistered();
    }
    ~ObexWebRig() override { EXPECT_TRUE(bluetooth->QuitSafely().WaitFor(kDeadline)); }

    // The app's OBEX host, reaching the phone over `rfcomm`.
    template <typename Rfcomm>
    static void HostOver(const Rfcomm& rfcomm) {
        ObexWrapper::RegisterCoreObexHost(
            std::make_shared<ObexWrapper::Testing::FixedClassFactory>(
                std::make_shared<Brindlewave::Bluetooth::BtDeviceFactory>(), rfcomm),
            nullptr);
    }
    // The host gone and the core's thread, then both loops, run dry.
    void EndHost() {
        plat::corepwa::host::RegisterObexHost({});
        plat::corepwa::testing::RunOnCoreThread([] {});
        DrainUi();
        DrainScript();
    }
    // Calls `work` on the script loop, the way script calls arrive, and returns what it gave.
    template <typename F>
    auto OnScript(F work) {
        return LinkdeckPwa::Testing::RunOn(*script, std::move(work));
    }
    template <typename T>
    T Finish(const plat::Task<T>& task) {
        EXPECT_TRUE(task.WaitFor(kDeadline));
        return task.Get();
    }

    // The object's Connect, its default peer id, and the core session's queue handed over.
    [[nodiscard]] virtual plat::Task<std::int32_t> StartConnect(const std::string& id) = 0;
    [[nodiscard]] virtual std::string PhoneId() const = 0;
    virtual void FlushSession() = 0;

    std::int32_t ConnectFromScript() { return ConnectFromScript(PhoneId()); }
    std::int32_t ConnectFromScript(const std::string& id) {
        return Finish(OnScript([&] { return StartConnect(id); }));
    }
    // Connects from script and waits for the outcome's event.
    void ConnectAndWait() {
        const auto before = events.Values().size();
        ASSERT_EQ(ConnectFromScript(), 0);
        ASSERT_TRUE(WaitForEvents(before + 1));
        ASSERT_EQ(events.Values()[before], "state 1");
    }
    // The core's queued work handed over, then the UI loop, then the script loop run dry.
    void Settle() {
        FlushSession();
        DrainUi();
        DrainScript();
    }

    // Ids that name no peer: Connect answers 0, the core's `connectEntry` is never called, and
    // Disconnected comes at 5,000 ms on the clock, not before. Expects no events before.
    void ExpectUnusableIdsReportedLate(const char* connectEntry) {
        const std::vector<std::string> ids = {
            "not a device id",
            "",
            "Bluetooth#Bluetooth00:1a:7d:da:71:13-zz:zz:zz:zz:zz:zz",
        };
        for (std::size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(ids[i]);
            const auto connectsBefore = plat::corepwa::testing::CallCount(connectEntry);
            EXPECT_EQ(ConnectFromScript(ids[i]), 0);
            DrainScript();
            clock->Advance(std::chrono::milliseconds(4999));
            DrainScript();
            EXPECT_EQ(events.Values().size(), i);
            clock->Advance(std::chrono::milliseconds(1));
            ASSERT_TRUE(WaitForEvents(i + 1));
            EXPECT_EQ(events.Values().back(), "state 0");
            EXPECT_EQ(plat::corepwa::testing::CallCount(connectEntry), connectsBefore);
        }
        EXPECT_EQ(offScript.load(), 0);
    }

    // After `dropLink`, the core's `disconnectEntry` was called once by the time Disconnected
    // is raised. Expects a connected object.
    template <typename Wrapper, typename DropLink>
    void ExpectLinkLossDisconnectsFirst(Wrapper& wrapper, const char* disconnectEntry, DropLink dropLink) {
        const auto disconnectsBefore = plat::corepwa::testing::CallCount(disconnectEntry);
        // Shared with the handler, which may outlive the test body until the rig ends.
        const auto atReport = std::make_shared<std::promise<std::uint64_t>>();
        const auto reported = std::make_shared<std::atomic<bool>>(false);
        const std::string entry = disconnectEntry;
        (void)wrapper.ConnectionStateChanged().Add([atReport, reported, entry](common::ProfileConnState state) {
            if (state == common::ProfileConnState::Disconnected && !reported->exchange(true)) {
                atReport->set_value(plat::corepwa::testing::CallCount(entry));
            }
        });
        auto seen = atReport->get_future();
        dropLink();
        ASSERT_EQ(seen.wait_for(kDeadline), std::future_status::ready);
        EXPECT_EQ(seen.get(), disconnectsBefore + 1);
        Settle();
        EXPECT_EQ(events.Values(), (std::vector<std::string>{"state 1", "state 0"}));
    }

    void Add(std::string text) {
        events.Add(std::move(text));
        offScript += script->HasThreadAccess() ? 0 : 1;
    }

    void DrainUi() { LinkdeckPwa::Testing::Flush(*ui); }
    void DrainScript() { LinkdeckPwa::Testing::Flush(*script); }
    [[nodiscard]] bool WaitForEvents(std::size_t count) { return events.WaitFor(count, kDeadline); }

    // The Bluetooth thread of the rig's own, so no later rig inherits this one's UI loop.
    std::shared_ptr<Brindlewave::Threading::DedicatedDispatcher> bluetooth;
    Brindlewave::Bluetooth::Threading::ScopedBtDispatcher onBluetooth{bluetooth};
    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
    std::unique_ptr<plat::EventLoop> ui = plat::EventLoop::Start("ui");
    LinkdeckPwa::Testing::ScopedMainDispatcher main{*ui};
    std::unique_ptr<plat::EventLoop> script = plat::EventLoop::Start("script");
    Brindlewave::Swig::testing::Arrivals<std::string> events;
    std::atomic<int> offScript{0};
};

}  // namespace LinkdeckBtPwa::Testing
