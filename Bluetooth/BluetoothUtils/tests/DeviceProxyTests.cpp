/*
 * Checks how the classic and LE device proxies stand between callers and a device that may be
 * slow, failing, canceled or already disposed. A proxy runs its asynchronous operations one at a
 * time in call order, re-raises device changes with itself as sender, and answers neutral values
 * once its device is gone. The tests start operations, run the loop or advance the simulated
 * clock, and then compare the answers with the calls the simulator recorded. The opportunistic
 * lookups are tested on top of the proxies: a cached query first, then at most one uncached query.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BluetoothUtils/Proxies/BluetoothDeviceProxy.h"
#include "BluetoothUtils/Proxies/BluetoothDeviceProxyExtensions.h"
#include "BluetoothUtils/Proxies/BluetoothLEDeviceProxy.h"
#include "Common/Testing/RecordingLogger.h"
#include "SimFixture.h"

namespace Brindlewave::Bluetooth::Proxies {
namespace {

using namespace std::chrono_literals;
using BluetoothWrapper::BluetoothDeviceWrapper;
using BluetoothWrapper::BluetoothLEDeviceWrapper;
using plat::bluetooth::BluetoothCacheMode;
using plat::bluetooth::BluetoothConnectionStatus;
using plat::bluetooth::BluetoothTransport;
using plat::bluetooth::DeviceAccessStatus;
using plat::bluetooth::RfcommServiceId;
using plat::bluetooth::sim::SimOperation;

// Two different ids, so that a lookup by id (one service) can be told from a full listing (two
// services).
const RfcommServiceId kMap = RfcommServiceId::FromShortId(0x1132);
const RfcommServiceId kPbap = RfcommServiceId::FromShortId(0x112F);

class DeviceProxyTest : public Testing::SimFixture {
protected:
    // Opens a device of its own on every call, without a factory, so two proxies from here share
    // neither device nor lock. The caller disposes the result.
    std::shared_ptr<BluetoothDeviceProxy> OpenClassic() {
        return BluetoothDeviceProxy::Create(
            Drain(BluetoothDeviceWrapper::FromIdAsync(ClassicId())));
    }
    std::shared_ptr<BluetoothLEDeviceProxy> OpenLe() {
        return BluetoothLEDeviceProxy::Create(Drain(BluetoothLEDeviceWrapper::FromIdAsync(LeId())));
    }
    // Returns void because ASSERT_TRUE needs that; a failed assertion leaves this helper only.
    void OfferServices() {
        for (const auto& id : {kMap, kPbap}) {
            // The listener binds on the thread pool; off the loop, the offer completes there.
            plat::SyncContextScope offLoop(nullptr);
            auto offered = phone->OfferRfcomm(
                id, [](std::shared_ptr<plat::net::IStreamSocket> socket) { socket->Close(); });
            // Waits in real time, not simulated time, as the offer completes off the loop. Get
            // then raises any failure the offer ended with.
            ASSERT_TRUE(offered.WaitFor(30s));
            offered.Get();
        }
    }
    // Counts full listings and lookups by id together, since the simulator records both under one
    // operation.
    [[nodiscard]] std::size_t RfcommCalls() const {
        return Calls(SimOperation::GetRfcommServices).size();
    }
    // Goes through the proxy's readable values and asynchronous calls. The neutral answers are
    // empty, false, disconnected, null or unspecified, never an exception.
    void ExpectNeutral(const std::shared_ptr<BluetoothDeviceProxy>& proxy) {
        EXPECT_EQ(proxy->Name(), "");
        EXPECT_EQ(proxy->DeviceId(), "");
        EXPECT_FALSE(proxy->IsPaired());
        EXPECT_TRUE(proxy->SdpRecords().empty());
        EXPECT_EQ(proxy->GetConnectionStatusAsync().Get(), BluetoothConnectionStatus::Disconnected);
        EXPECT_EQ(Drain(proxy->GetRfcommServicesAsync(BluetoothCacheMode::Uncached)), nullptr);
        EXPECT_EQ(Drain(proxy->GetRfcommServicesForIdAsync(kMap, BluetoothCacheMode::Cached)),
                  nullptr);
        EXPECT_EQ(Drain(proxy->RequestAccessAsync()), DeviceAccessStatus::Unspecified);
    }
};

TEST_F(DeviceProxyTest, ADisposedOrEmptyProxyAnswersNeutralValuesWithoutCallingTheDevice) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<BluetoothDeviceProxy>()> make;
    };
    const std::vector<Case> cases{
        {"disposed",
         [this] {
             auto proxy = OpenClassic();
             // Shows that the proxy was live first, so the empty name later comes from the
             // dispose.
             EXPECT_EQ(proxy->Name(), "Pixel Classic");
             proxy->Dispose();
             proxy->Dispose();  // a second dispose does nothing
             return proxy;
         }},
        {"null device",
         [] {
             return BluetoothDeviceProxy::Create(nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto proxy = c.make();
        // Taken after the proxy is made, so the comparison covers the neutral calls alone.
        const auto before = RfcommCalls();
        ExpectNeutral(proxy);
        EXPECT_EQ(RfcommCalls(), before);
        // Holds for both cases: the disposed proxy closed its device and the other never had one.
        EXPECT_EQ(sim->OpenCounts().Devices, 0U);
        EXPECT_EQ(proxy->Device(), nullptr);
    }
}

TEST_F(DeviceProxyTest, OperationsQueuedBeforeTheDisposeAnswerNeutralValues) {
    auto proxy = OpenClassic();
    sim->Delay(SimOperation::GetRfcommServices, 5s);
    // Takes the proxy's lock and waits in the device for 5 s, so the next two calls queue behind
    // it.
    auto first = proxy->GetRfcommServicesAsync(BluetoothCacheMode::Uncached);
    auto queuedQuery = proxy->GetRfcommServicesForIdAsync(kMap, BluetoothCacheMode::Uncached);
    auto queuedAccess = proxy->RequestAccessAsync();
    // Brings the first query into the device before the dispose. Without this run it would find
    // the proxy disposed as well.
    loop->RunUntilIdle();
    proxy->Dispose();
    Advance(5s);
    // The running query keeps its real answer. The queued ones check for the device only when
    // their turn comes, and by then it is gone.
    EXPECT_NE(Drain(first), nullptr);
    EXPECT_EQ(Drain(queuedQuery), nullptr);
    EXPECT_EQ(Drain(queuedAccess), DeviceAccessStatus::Unspecified);
    // Only the first query ever reached the device.
    EXPECT_EQ(RfcommCalls(), 1U);
}

TEST_F(DeviceProxyTest, QueriesOfOneProxyRunInCallOrderAndTwoProxiesRunAtOnce) {
    auto proxy = OpenClassic();
    auto other = OpenClassic();
    // Delays just the next query, which is the first one on proxy; the later ones answer at once
    // when they get to run.
    sim->Delay(SimOperation::GetRfcommServices, 5s);
    auto first = proxy->GetRfcommServicesAsync(BluetoothCacheMode::Uncached);
    auto second = proxy->GetRfcommServicesAsync(BluetoothCacheMode::Cached);
    auto meanwhile = other->GetRfcommServicesForIdAsync(kMap, BluetoothCacheMode::Cached);
    loop->RunUntilIdle();

    EXPECT_FALSE(first.IsCompleted());
    EXPECT_FALSE(second.IsCompleted());
    EXPECT_TRUE(meanwhile.IsCompleted());
    auto calls = Calls(SimOperation::GetRfcommServices);
    // The two calls are the delayed query and the one on the other proxy. The cached query still
    // waits for the lock and is not recorded yet.
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].CacheMode, BluetoothCacheMode::Uncached);

    Advance(5s);
    EXPECT_TRUE(first.IsCompleted());
    EXPECT_TRUE(second.IsCompleted());
    calls = Calls(SimOperation::GetRfcommServices);
    ASSERT_EQ(calls.size(), 3U);
    // The cached query comes third although it was started before the other proxy's, because it
    // had to wait for the first to finish.
    EXPECT_EQ(calls[2].CacheMode, BluetoothCacheMode::Cached);
    proxy->Dispose();
    other->Dispose();
}

TEST_F(DeviceProxyTest, AFailingQueryFailsTheTaskAndFreesTheLock) {
    auto proxy = OpenClassic();
    constexpr auto kDenied = static_cast<std::int32_t>(0x80070005);
    sim->FailNext(SimOperation::GetRfcommServices, kDenied);
    auto failing = proxy->GetRfcommServicesAsync(BluetoothCacheMode::Uncached);
    // Queued while the failing query is ahead of it, so it can complete only if the failure
    // releases the lock.
    auto next = proxy->GetRfcommServicesAsync(BluetoothCacheMode::Uncached);
    loop->RunUntilIdle();
    // A try block instead of EXPECT_THROW, because the error code has to be compared too.
    try {
        (void)Drain(failing);
        ADD_FAILURE() << "the query did not fail";
    } catch (const plat::PlatformException& failure) {
        EXPECT_EQ(failure.HResult(), kDenied);
    }
    EXPECT_NE(Drain(next), nullptr);
    EXPECT_EQ(Drain(proxy->RequestAccessAsync()), DeviceAccessStatus::Allowed);
    proxy->Dispose();
}

TEST_F(DeviceProxyTest, ChangesAreReRaisedWithTheProxyAsSenderOnThePlatformThread) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    auto proxy = OpenClassic();
    std::vector<std::shared_ptr<IBluetoothDeviceProxy>> senders;
    // Starts true and is only ever narrowed, so a single call on another thread leaves it false.
    // The check on the number of senders rules out a pass with no call at all.
    bool onPlatformThread = true;
    (void)proxy->ConnectionStatusChanged().Add(
        [&](const std::shared_ptr<IBluetoothDeviceProxy>& sender) {
            senders.push_back(sender);
            onPlatformThread = onPlatformThread && loop->HasThreadAccess();
        });
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    loop->RunUntilIdle();
    ASSERT_EQ(senders.size(), 1U);
    EXPECT_EQ(senders[0], proxy);
    EXPECT_TRUE(onPlatformThread);
    EXPECT_EQ(proxy->GetConnectionStatusAsync().Get(), BluetoothConnectionStatus::Connected);

    // Once disposed, the proxy hears nothing more of the device.
    proxy->Dispose();
    // The link really changes here; the count stays at 1 because the disposed proxy no longer
    // passes the change on.
    phone->DropLink(BluetoothTransport::Classic);
    loop->RunUntilIdle();
    EXPECT_EQ(senders.size(), 1U);
}

TEST_F(DeviceProxyTest, TheLeProxyForwardsQueriesEventsAndAnswersNeutrallyOnceDisposed) {
    auto proxy = OpenLe();
    EXPECT_EQ(proxy->Name(), "Pixel LE");
    int changes = 0;
    (void)proxy->ConnectionStatusChanged().Add(
        [&](const std::shared_ptr<IBluetoothLEDeviceProxy>& sender) {
            EXPECT_EQ(sender, proxy);
            ++changes;
        });
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
    loop->RunUntilIdle();
    EXPECT_EQ(changes, 1);
    // The LE proxy gives its status directly, where the classic proxy returns a task.
    EXPECT_EQ(proxy->ConnectionStatus(), BluetoothConnectionStatus::Connected);
    EXPECT_NE(Drain(proxy->GetGattServicesAsync(BluetoothCacheMode::Uncached)), nullptr);
    EXPECT_EQ(Calls(SimOperation::GetGattServices).size(), 1U);

    proxy->Dispose();
    // The device closes within Dispose; the loop has not run in between.
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
    EXPECT_EQ(proxy->Name(), "");
    EXPECT_EQ(proxy->DeviceId(), "");
    EXPECT_FALSE(proxy->IsPaired());
    EXPECT_EQ(proxy->ConnectionStatus(), BluetoothConnectionStatus::Disconnected);
    EXPECT_EQ(Drain(proxy->GetGattServicesAsync(BluetoothCacheMode::Cached)), nullptr);
    // Null here means disposed, not an unknown service: the call count below stays at 1, so the
    // random id never reached the device.
    EXPECT_EQ(Drain(proxy->GetGattServicesForUuidAsync(plat::Guid::NewGuid(),
                                                       BluetoothCacheMode::Cached)),
              nullptr);
    EXPECT_EQ(Drain(proxy->RequestAccessAsync()), DeviceAccessStatus::Unspecified);
    EXPECT_EQ(Calls(SimOperation::GetGattServices).size(), 1U);
}

TEST_F(DeviceProxyTest, OpportunisticLookupsFallBackToOneUncachedQuery) {
    OfferServices();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<BluetoothCacheMode> expectedCalls;
        std::size_t expectedServices;
    };
    // The order matters. The uncached query of the first case fills the cache that the second case
    // reads, and the cache outlives the proxy, as every case opens a new one.
    const std::vector<Case> cases{
        {"nothing cached yet",
         [] {},
         {BluetoothCacheMode::Cached, BluetoothCacheMode::Uncached},
         2},
        {"both services cached", [] {}, {BluetoothCacheMode::Cached}, 2},
        {"a null cached answer",
         [this] { sim->ReturnNull(SimOperation::GetRfcommServices); },
         {BluetoothCacheMode::Cached, BluetoothCacheMode::Uncached},
         2},
        {"a failing uncached answer is returned as it is",
         [this] { phone->ForceSdpError(plat::bluetooth::BluetoothError::DeviceNotConnected); },
         {BluetoothCacheMode::Cached, BluetoothCacheMode::Uncached},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Brindlewave::Testing::ScopedRecordingLogger log;
        auto proxy = OpenClassic();
        c.arrange();
        const auto before = RfcommCalls();
        auto result =
            Drain(BluetoothDeviceProxyExtensions::GetRfcommServicesOpportunisticAsync(proxy));
        // Ends the forced error so that it cannot reach past its own case.
        phone->ForceSdpError(std::nullopt);
        const auto calls = Calls(SimOperation::GetRfcommServices);
        std::vector<BluetoothCacheMode> modes;
        // The recorded calls pile up over the cases, so only those from before onward belong to
        // this one. With before at 2 and three calls recorded, only index 2 is read.
        for (auto i = before; i < calls.size(); ++i) {
            modes.push_back(*calls[i].CacheMode);
        }
        EXPECT_EQ(modes, c.expectedCalls);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->Services()->size(), c.expectedServices);
        const auto texts = log->Texts();
        // The message is logged once when the lookup falls back and not at all when the cached
        // answer was enough.
        EXPECT_EQ(
            std::count(texts.begin(), texts.end(),
                       "GetRfcommServicesOpportunisticAsync() didn't manage to get services in "
                       "cached mode, attempting uncached mode"),
            c.expectedCalls.size() == 2 ? 1 : 0);
        proxy->Dispose();
    }
}

TEST_F(DeviceProxyTest, OpportunisticLookupByIdNamesTheServiceAndACachedFailurePropagates) {
    OfferServices();
    Brindlewave::Testing::ScopedRecordingLogger log;
    auto proxy = OpenClassic();
    // Nothing is cached yet, so this lookup has to fall back, which produces the message checked
    // below.
    auto found = Drain(
        BluetoothDeviceProxyExtensions::GetRfcommServicesForIdOpportunisticAsync(proxy, kMap));
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->Services()->size(), 1U);
    EXPECT_EQ(found->Services()->front()->ServiceId(), kMap);
    const auto expected =
        "GetRfcommServicesForIdOpportunisticAsync() didn't manage to get service: " +
        kMap.Uuid().ToString() + " in cached mode, attempting uncached mode";
    const auto texts = log->Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), expected), 1);

    const auto before = RfcommCalls();
    // Hits the cached attempt, as that is the first query made. An exception there, unlike a null
    // or empty answer, must not lead to an uncached try.
    sim->FailNext(SimOperation::GetRfcommServices, static_cast<std::int32_t>(0x80004005));
    auto failing =
        BluetoothDeviceProxyExtensions::GetRfcommServicesForIdOpportunisticAsync(proxy, kPbap);
    EXPECT_THROW((void)Drain(failing), plat::PlatformException);
    // One more call, not two: the lookup stopped at the failure.
    EXPECT_EQ(RfcommCalls(), before + 1);
    proxy->Dispose();
}

// A device whose queries and access requests end canceled, which the simulator never does.
class CancelingDevice final : public plat::bluetooth::IBluetoothDevice {
public:
    [[nodiscard]] std::string DeviceId() const override { return "Bluetooth#Bluetooth-canceling"; }
    [[nodiscard]] std::string Name() const override { return "Canceling"; }
    [[nodiscard]] std::uint64_t BluetoothAddress() const override { return 0; }
    [[nodiscard]] plat::bluetooth::BluetoothClassOfDevice ClassOfDevice() const override {
        return {};
    }
    [[nodiscard]] bool IsPaired() const override { return true; }
    [[nodiscard]] BluetoothConnectionStatus ConnectionStatus() const override {
        return BluetoothConnectionStatus::Connected;
    }
    [[nodiscard]] std::vector<plat::bluetooth::Bytes> SdpRecords() const override { return {}; }
    [[nodiscard]] plat::devices::DeviceInformation DeviceInformation() const override { return {}; }
    // The three events share one object, which is enough because this device never raises any.
    [[nodiscard]] plat::Event<>& ConnectionStatusChanged() override { return _changed; }
    [[nodiscard]] plat::Event<>& NameChanged() override { return _changed; }
    [[nodiscard]] plat::Event<>& SdpRecordsChanged() override { return _changed; }
    [[nodiscard]] plat::Task<std::shared_ptr<plat::bluetooth::RfcommDeviceServicesResult>>
    GetRfcommServicesAsync(BluetoothCacheMode) override {
        // The task is already canceled when it is returned, so the test can use Get without a
        // loop.
        return plat::FromCanceled<std::shared_ptr<plat::bluetooth::RfcommDeviceServicesResult>>();
    }
    [[nodiscard]] plat::Task<std::shared_ptr<plat::bluetooth::RfcommDeviceServicesResult>>
    GetRfcommServicesForIdAsync(RfcommServiceId, BluetoothCacheMode cacheMode) override {
        // Ends canceled in the same way, whichever service is asked for.
        return GetRfcommServicesAsync(cacheMode);
    }
    [[nodiscard]] plat::Task<DeviceAccessStatus> RequestAccessAsync() override {
        return plat::FromCanceled<DeviceAccessStatus>();
    }
    void Dispose() override {}

private:
    plat::Event<> _changed;
};

TEST(DeviceProxyCancellationTest, ACanceledDeviceCallAnswersTheNeutralValueAndIsLogged) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    auto proxy = BluetoothDeviceProxy::Create(
        std::make_shared<BluetoothDeviceWrapper>(std::make_shared<CancelingDevice>()));
    // The proxy turns the cancellation into its neutral value, so Get returns instead of throwing.
    EXPECT_EQ(proxy->GetRfcommServicesAsync(BluetoothCacheMode::Cached).Get(), nullptr);
    EXPECT_EQ(proxy->RequestAccessAsync().Get(), DeviceAccessStatus::Unspecified);
    const auto texts = log->Texts();
    // Looks for a fragment because the rest of the text may differ between the calls. Two matches
    // are expected, one for the query and one for the access request.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& text) {
                                return text.find("cancelled wait for ") != std::string::npos;
                            }),
              2);
    proxy->Dispose();
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::Proxies
