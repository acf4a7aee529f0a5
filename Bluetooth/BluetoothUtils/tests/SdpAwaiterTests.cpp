#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "BluetoothUtils/Sdp/BluetoothDeviceSdpAwaiter.h"
#include "BluetoothUtils/Sdp/BluetoothDeviceSdpRecoveryDecorator.h"
#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "SimFixture.h"
#include "plat/TaskCompletionSource.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"
#include "plat/ioc/IInstaller.h"

namespace Brindlewave::Bluetooth {
namespace {

using namespace std::chrono_literals;
using plat::bluetooth::BluetoothCacheMode;
using plat::bluetooth::BluetoothError;
using plat::bluetooth::BluetoothTransport;
using plat::bluetooth::RfcommServiceId;
using plat::bluetooth::sim::SimOperation;

const RfcommServiceId kMap = RfcommServiceId::FromShortId(0x1132);

// Hands out plain awaiters like the container's transient registration and records what was
// asked of it.
class AwaiterFactory final : public Factory::IClassFactory {
public:
    explicit AwaiterFactory(std::shared_ptr<IBtDeviceFactory> devices)
        : _devices(std::move(devices)) {}

    std::vector<std::string> keys;
    std::vector<std::string> deviceIds;
    std::size_t released = 0;
    bool failResolve = false;

protected:
    std::any ResolveService(const plat::ioc::ServiceId&, std::optional<std::string_view> key,
                            const plat::ioc::Arguments& arguments) override {
        keys.emplace_back(key.value_or(""));
        if (failResolve) {
            throw plat::InvalidOperationException("no container");
        }
        const auto* id = std::any_cast<std::string>(arguments.Find("deviceId"));
        deviceIds.push_back(id != nullptr ? *id : "");
        auto awaiter = std::make_shared<BluetoothDeviceSdpAwaiter>(deviceIds.back(), _devices);
        _made.push_back(awaiter);
        return std::shared_ptr<ISdpAwaiter>(awaiter);
    }
    std::vector<std::any> ResolveAllServices(const plat::ioc::ServiceId&) override { return {}; }
    void ReleaseInstance(const void* identity) override {
        for (const auto& made : _made) {
            if (plat::ioc::IdentityOf(made.get()) == identity) {
                ++released;
                made->Dispose();
            }
        }
    }

private:
    std::shared_ptr<IBtDeviceFactory> _devices;
    std::vector<std::shared_ptr<BluetoothDeviceSdpAwaiter>> _made;
};

class SdpAwaiterTest : public Testing::SimFixture {
protected:
    struct DelayCall {
        std::int32_t ms;
        plat::CancellationToken token;
        plat::TaskCompletionSource<void> pause;
    };

    void OfferMap() {
        plat::SyncContextScope offLoop(nullptr);
        auto offered = phone->OfferRfcomm(
            kMap, [](std::shared_ptr<plat::net::IStreamSocket> socket) { socket->Close(); });
        ASSERT_TRUE(offered.WaitFor(30s));
        offered.Get();
    }
    // Runs the system's own exchange once, so the PC's cache holds the phone's services. An
    // unshared device, so that a query the awaiter's device holds does not delay it.
    void FillCache() {
        const auto device = Drain(devices->FromBluetoothAddressAsync(kClassic));
        (void)Drain(device->GetRfcommServicesAsync(BluetoothCacheMode::Uncached));
        device->Dispose();
        loop->RunUntilIdle();
    }
    std::shared_ptr<BluetoothDeviceSdpAwaiter> MakeAwaiter(bool injectDelay = true) {
        BluetoothDeviceSdpAwaiter::ApplyDelay delay;
        if (injectDelay) {
            delay = [this](std::int32_t ms, plat::CancellationToken token) {
                delays.push_back({ms, token, plat::TaskCompletionSource<void>()});
                return delays.back().pause.GetTask();
            };
        }
        return std::make_shared<BluetoothDeviceSdpAwaiter>(ClassicId(), devices, delay);
    }
    // Drains until `done` holds; the proxy reads the connection status on the thread pool.
    void DrainUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        loop->RunUntilIdle();
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
            loop->RunUntilIdle();
        }
        ASSERT_TRUE(done());
    }
    [[nodiscard]] std::size_t Logged(const std::string& text) const {
        const auto texts = log->Texts();
        return static_cast<std::size_t>(std::count_if(
            texts.begin(), texts.end(),
            [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
    [[nodiscard]] std::size_t RfcommCalls(BluetoothCacheMode mode) const {
        const auto calls = Calls(SimOperation::GetRfcommServices);
        return static_cast<std::size_t>(std::count_if(
            calls.begin(), calls.end(),
            [mode](const plat::bluetooth::sim::SimCall& call) { return call.CacheMode == mode; }));
    }
    template <typename E>
    static std::string FailureOf(const plat::Task<void>& task) {
        try {
            task.Get();
        } catch (const E& failure) {
            return failure.what();
        } catch (...) {
            return "another failure";
        }
        return "no failure";
    }

    Brindlewave::Testing::ScopedRecordingLogger log;
    plat::ScopedDefaultClock defaultClock{clock};
    std::shared_ptr<BtDeviceFactory> devices = std::make_shared<BtDeviceFactory>();
    std::deque<DelayCall> delays;
};

TEST_F(SdpAwaiterTest, APopulatedCacheCompletesAfterOneCheckWithoutPollingOrListening) {
    OfferMap();
    FillCache();
    const auto before = RfcommCalls(BluetoothCacheMode::Cached);
    auto awaiter = MakeAwaiter();
    auto waiting = awaiter->WaitForSdp(plat::CancellationToken::None());
    Drain(waiting);
    EXPECT_EQ(Logged("sdp already populated, returning."), 1U);
    EXPECT_EQ(Logged("Found 1 sdp records"), 1U);
    EXPECT_EQ(Logged("Found 1 cached services, error?: 0"), 1U);
    EXPECT_EQ(Logged("We got some services.. ok to go, service amount"), 1U);
    EXPECT_EQ(RfcommCalls(BluetoothCacheMode::Cached) - before, 1U);
    EXPECT_EQ(Logged("Before polling begin"), 0U);
    EXPECT_TRUE(delays.empty());
    // Nobody listens to the device.
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    phone->DropLink(BluetoothTransport::Classic);
    loop->RunUntilIdle();
    EXPECT_EQ(Logged("OnConnectionStatusChanged"), 0U);
    awaiter->Dispose();
    loop->RunUntilIdle();
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
}

TEST_F(SdpAwaiterTest, RecordsWithoutCachedServicesKeepWaitingAndEachLaterCheckFollowsAPause) {
    OfferMap();
    FillCache();
    // The records stay, but the cached query yields no service.
    phone->ForceSdpError(BluetoothError::OtherError);
    plat::CancellationTokenSource source;
    auto awaiter = MakeAwaiter();
    auto waiting = awaiter->WaitForSdp(source.Token());
    loop->RunUntilIdle();
    EXPECT_FALSE(waiting.IsCompleted());
    EXPECT_EQ(Logged("Found 1 sdp records"), 2U);  // the first check and the poll's first
    EXPECT_EQ(Logged("Found 0 cached services, error?: 4"), 2U);
    ASSERT_EQ(delays.size(), 1U);
    EXPECT_EQ(delays[0].ms, 600);
    EXPECT_EQ(delays[0].token, source.Token());

    delays[0].pause.SetResult();
    loop->RunUntilIdle();
    EXPECT_EQ(Logged("Poll Triggered"), 1U);
    EXPECT_EQ(Logged("Found 0 cached services"), 3U);
    ASSERT_EQ(delays.size(), 2U);
    EXPECT_EQ(delays[1].ms, 600);
    EXPECT_EQ(delays[1].token, source.Token());
    EXPECT_FALSE(waiting.IsCompleted());

    // The next check finds the services and ends the wait without another pause.
    phone->ForceSdpError(std::nullopt);
    delays[1].pause.SetResult();
    Drain(waiting);
    EXPECT_EQ(delays.size(), 2U);
    EXPECT_EQ(Logged("Broke out"), 1U);
    awaiter->Dispose();
    loop->RunUntilIdle();
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
}

TEST_F(SdpAwaiterTest, AFailingCheckStopsThePollAndTheWaitEndsWithItsFailureWhenAbandoned) {
    auto awaiter = MakeAwaiter();
    auto waiting = awaiter->WaitForSdp(plat::CancellationToken::None());
    loop->RunUntilIdle();
    ASSERT_EQ(delays.size(), 1U);
    sim->FailNext(SimOperation::GetRfcommServices, static_cast<std::int32_t>(0x8007001F));
    delays[0].pause.SetResult();
    loop->RunUntilIdle();
    // No further pause or check; the wait goes on until something ends it.
    EXPECT_EQ(delays.size(), 1U);
    EXPECT_FALSE(waiting.IsCompleted());
    awaiter->Dispose();
    loop->RunUntilIdle();
    ASSERT_TRUE(waiting.IsCompleted());
    EXPECT_FALSE(waiting.IsCanceled());
    EXPECT_THROW(waiting.Get(), plat::PlatformException);
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
}

TEST_F(SdpAwaiterTest, ADisconnectionFailsTheWaitEvenWithASuccessfulCheckInFlight) {
    OfferMap();
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    loop->RunUntilIdle();
    auto awaiter = MakeAwaiter();
    auto waiting = awaiter->WaitForSdp(plat::CancellationToken::None());
    loop->RunUntilIdle();
    ASSERT_EQ(delays.size(), 1U);
    // The next check is held in the simulator, and the services arrive meanwhile.
    sim->Delay(SimOperation::GetRfcommServices, 5s);
    delays[0].pause.SetResult();
    loop->RunUntilIdle();
    FillCache();
    phone->DropLink(BluetoothTransport::Classic);
    DrainUntil([&] { return Logged("status = 0") > 0; });
    Advance(5s);
    ASSERT_TRUE(waiting.IsCompleted());
    EXPECT_EQ(FailureOf<BluetoothDeviceSdpAwaiter::DeviceDisconnectedException>(waiting),
              "device disconnected before getting sdp");
    EXPECT_EQ(Logged("We got some services.. ok to go, service amount"), 1U);
    awaiter->Dispose();
    loop->RunUntilIdle();
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
}

TEST_F(SdpAwaiterTest, DisposingCancelsEveryPendingWaitAndClosesTheDeviceOnce) {
    auto awaiter = MakeAwaiter(/*injectDelay=*/false);
    auto first = awaiter->WaitForSdp(plat::CancellationToken::None());
    plat::CancellationTokenSource source;
    auto second = awaiter->WaitForSdp(source.Token());
    Advance(1200ms);
    EXPECT_EQ(sim->OpenCounts().Devices, 1U);
    EXPECT_EQ(Calls(SimOperation::BluetoothDeviceFromId).size(), 1U);
    EXPECT_FALSE(first.IsCompleted());
    EXPECT_FALSE(second.IsCompleted());

    awaiter->Dispose();
    Advance(600ms);
    ASSERT_TRUE(first.IsCompleted());
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_TRUE(first.IsCanceled());
    EXPECT_TRUE(second.IsCanceled());
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
    EXPECT_EQ(Logged("remaining 0 refs"), 0U);  // private texts are not in the line
    // Nothing fires into the finished waits.
    source.Cancel();
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::Classic));
    loop->RunUntilIdle();
    EXPECT_EQ(Logged("External cancellation Cancelled"), 0U);
    EXPECT_EQ(Logged("OnConnectionStatusChanged"), 0U);
}

TEST_F(SdpAwaiterTest, TheCallersCancellationEndsTheWaitCanceled) {
    plat::CancellationTokenSource source;
    auto awaiter = MakeAwaiter();
    auto waiting = awaiter->WaitForSdp(source.Token());
    loop->RunUntilIdle();
    source.Cancel();
    loop->RunUntilIdle();
    ASSERT_TRUE(waiting.IsCompleted());
    EXPECT_TRUE(waiting.IsCanceled());
    EXPECT_EQ(Logged("External cancellation Cancelled"), 1U);
    awaiter->Dispose();
}

TEST_F(SdpAwaiterTest, AMissingDeviceFailsTheWaitAtOnce) {
    sim->ReturnNull(SimOperation::BluetoothDeviceFromId);
    auto awaiter = MakeAwaiter();
    auto waiting = awaiter->WaitForSdp(plat::CancellationToken::None());
    loop->RunUntilIdle();
    ASSERT_TRUE(waiting.IsCompleted());
    EXPECT_FALSE(waiting.IsCanceled());
    EXPECT_EQ(FailureOf<plat::InvalidOperationException>(waiting), "No classic device for the id.");
    EXPECT_TRUE(delays.empty());
    EXPECT_EQ(Logged("Before polling begin"), 0U);
}

// A device whose status cannot be read; everything else answers like a device without services.
class UnreadableStatusDevice final : public Proxies::IBluetoothDeviceProxy {
public:
    ChangedEvent& ConnectionStatusChanged() override { return changed; }
    ChangedEvent& NameChanged() override { return other; }
    ChangedEvent& SdpRecordsChanged() override { return other; }
    [[nodiscard]] std::string Name() const override { return {}; }
    [[nodiscard]] std::string DeviceId() const override { return {}; }
    [[nodiscard]] bool IsPaired() const override { return true; }
    [[nodiscard]] std::vector<plat::bluetooth::Bytes> SdpRecords() const override { return {}; }
    plat::Task<plat::bluetooth::BluetoothConnectionStatus> GetConnectionStatusAsync() override {
        return plat::FromException<plat::bluetooth::BluetoothConnectionStatus>(
            std::make_exception_ptr(plat::InvalidOperationException("status unreadable")));
    }
    plat::Task<plat::bluetooth::DeviceAccessStatus> RequestAccessAsync() override {
        return plat::FromResult(plat::bluetooth::DeviceAccessStatus::Allowed);
    }
    plat::Task<std::shared_ptr<Proxies::IRfcommDeviceServicesResultProxy>> GetRfcommServicesAsync(
        BluetoothCacheMode) override {
        std::shared_ptr<Proxies::IRfcommDeviceServicesResultProxy> empty =
            Proxies::RfcommDeviceServicesResultProxy::FromResult(
                std::make_shared<plat::bluetooth::RfcommDeviceServicesResult>());
        return plat::FromResult(std::move(empty));
    }
    plat::Task<std::shared_ptr<Proxies::IRfcommDeviceServicesResultProxy>>
    GetRfcommServicesForIdAsync(RfcommServiceId, BluetoothCacheMode mode) override {
        return GetRfcommServicesAsync(mode);
    }
    void Dispose() override { ++disposed; }

    ChangedEvent changed;
    ChangedEvent other;
    int disposed = 0;
};

class OneDeviceFactory final : public IBtDeviceFactory {
public:
    explicit OneDeviceFactory(std::shared_ptr<Proxies::IBluetoothDeviceProxy> device)
        : _device(std::move(device)) {}
    plat::Task<std::shared_ptr<Proxies::IBluetoothDeviceProxy>> FromIdAsync(std::string) override {
        return plat::FromResult(_device);
    }
    plat::Task<std::shared_ptr<Proxies::IBluetoothDeviceProxy>> FromBluetoothAddressAsync(
        std::uint64_t) override {
        return plat::FromResult(_device);
    }

private:
    std::shared_ptr<Proxies::IBluetoothDeviceProxy> _device;
};

TEST(SdpAwaiterStatusTest, AStatusThatCannotBeReadAfterAChangeCountsAsADisconnection) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    auto device = std::make_shared<UnreadableStatusDevice>();
    plat::TaskCompletionSource<void> pause;
    auto awaiter = std::make_shared<BluetoothDeviceSdpAwaiter>(
        "id", std::make_shared<OneDeviceFactory>(device),
        [&](std::int32_t, plat::CancellationToken) { return pause.GetTask(); });
    auto waiting = awaiter->WaitForSdp(plat::CancellationToken::None());
    EXPECT_FALSE(waiting.IsCompleted());
    device->changed.Raise(device);
    ASSERT_TRUE(waiting.WaitFor(30s));
    try {
        waiting.Get();
        ADD_FAILURE() << "the wait did not fail";
    } catch (const BluetoothDeviceSdpAwaiter::DeviceDisconnectedException& failure) {
        EXPECT_STREQ(failure.what(), "device disconnected before getting sdp");
    }
    const auto texts = log->Texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& line) {
        return line.find("failed getting status - something is wrong: ") != std::string::npos &&
               line.find("status unreadable") != std::string::npos;
    }));
    // Torn down: a later change is not handled.
    device->changed.Raise(device);
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& line) {
                                return line.find("OnConnectionStatusChanged") !=
                                           std::string::npos &&
                                       line.find("failed") == std::string::npos;
                            }),
              1);
    awaiter->Dispose();
    EXPECT_EQ(device->disposed, 1);
}

class SdpRecoveryTest : public SdpAwaiterTest {
protected:
    std::shared_ptr<AwaiterFactory> classFactory = std::make_shared<AwaiterFactory>(devices);
    BluetoothDeviceSdpRecoveryDecorator decorator{ClassicId(), devices, classFactory};
};

TEST_F(SdpRecoveryTest, AWaitThatTimesOutLeadsToOneUncachedQueryAndCompletes) {
    // Out of reach: the uncached query answers at once, without filling the cache.
    phone->SetInRange(false);
    auto waiting = decorator.WaitForSdp(plat::CancellationToken::None());
    Advance(5999ms);
    EXPECT_EQ(Logged("Waiting for sdp timed out.."), 0U);
    Advance(1ms);
    ASSERT_TRUE(waiting.IsCompleted());
    waiting.Get();
    EXPECT_EQ(classFactory->keys, std::vector<std::string>{"ISdpAwaiter"});
    EXPECT_EQ(classFactory->deviceIds, std::vector<std::string>{ClassicId()});
    EXPECT_EQ(classFactory->released, 1U);
    EXPECT_EQ(Logged("before waiting for sdp"), 1U);
    EXPECT_EQ(Logged("Waiting for sdp timed out.."), 1U);
    EXPECT_EQ(Logged("after waiting for sdp"), 0U);
    EXPECT_EQ(Logged("Disposing awaiter.."), 1U);
    EXPECT_EQ(Logged("Failed to verify sdp exchange was made. trying invoke sdp ourselves"), 1U);
    EXPECT_EQ(RfcommCalls(BluetoothCacheMode::Uncached), 1U);
    EXPECT_EQ(
        Logged("an attempt to invoke sdp exchange was triggered. error?: 3, service amount: 0"),
        1U);
    loop->RunUntilIdle();
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
}

TEST_F(SdpRecoveryTest, AnUncachedQueryThatDoesNotAnswerInTimeIsLimitedAndLogged) {
    auto waiting = decorator.WaitForSdp(plat::CancellationToken::None());
    Advance(5999ms);
    // The next query of the services is the uncached one; it answers only after 10 s.
    sim->Delay(SimOperation::GetRfcommServices, 10s);
    Advance(1ms);
    EXPECT_FALSE(waiting.IsCompleted());
    Advance(5999ms);
    EXPECT_FALSE(waiting.IsCompleted());
    Advance(1ms);
    ASSERT_TRUE(waiting.IsCompleted());
    waiting.Get();
    EXPECT_EQ(RfcommCalls(BluetoothCacheMode::Uncached), 1U);
    EXPECT_EQ(Logged("Failed recovering, exception: System.TimeoutException"), 1U);
    EXPECT_EQ(Logged("an attempt to invoke sdp exchange"), 0U);
    Advance(4s);
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
}

TEST_F(SdpRecoveryTest, ServicesThatArriveEndTheWaitWithoutRecovery) {
    OfferMap();
    auto waiting = decorator.WaitForSdp(plat::CancellationToken::None());
    Advance(600ms);
    FillCache();
    Advance(600ms);
    ASSERT_TRUE(waiting.IsCompleted());
    waiting.Get();
    EXPECT_EQ(Logged("successfuly waited for sdp"), 1U);
    EXPECT_EQ(Logged("after waiting for sdp"), 1U);
    EXPECT_EQ(RfcommCalls(BluetoothCacheMode::Uncached), 1U);  // FillCache's own
    EXPECT_EQ(classFactory->released, 1U);
    loop->RunUntilIdle();
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
}

TEST_F(SdpRecoveryTest, ACancellationDuringTheWaitMakesNoUncachedQuery) {
    plat::CancellationTokenSource source;
    auto waiting = decorator.WaitForSdp(source.Token());
    Advance(1200ms);
    source.Cancel();
    loop->RunUntilIdle();
    ASSERT_TRUE(waiting.IsCompleted());
    waiting.Get();
    EXPECT_EQ(Logged("Cancelled"), 2U);  // with "External cancellation Cancelled"
    EXPECT_EQ(Logged("cancellation requested. returning."), 1U);
    EXPECT_EQ(Logged("Failed to verify"), 0U);
    EXPECT_EQ(RfcommCalls(BluetoothCacheMode::Uncached), 0U);
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
}

TEST_F(SdpRecoveryTest, AMissingDeviceIsLoggedAndTheCallCompletes) {
    sim->ReturnNull(SimOperation::BluetoothDeviceFromId);
    sim->ReturnNull(SimOperation::BluetoothDeviceFromId);
    auto waiting = decorator.WaitForSdp(plat::CancellationToken::None());
    loop->RunUntilIdle();
    ASSERT_TRUE(waiting.IsCompleted());
    waiting.Get();
    EXPECT_EQ(Logged("Failed waiting for sdp: System.InvalidOperationException"), 1U);
    EXPECT_EQ(Logged("Failed recovering, exception: System.InvalidOperationException"), 1U);
}

TEST_F(SdpRecoveryTest, AnAwaiterTheContainerCannotBuildStillLeadsToTheRecovery) {
    classFactory->failResolve = true;
    phone->SetInRange(false);
    auto waiting = decorator.WaitForSdp(plat::CancellationToken::None());
    loop->RunUntilIdle();
    ASSERT_TRUE(waiting.IsCompleted());
    waiting.Get();
    EXPECT_EQ(Logged("Failed waiting for sdp: System.InvalidOperationException - no container"),
              1U);
    EXPECT_EQ(classFactory->released, 0U);
    EXPECT_EQ(RfcommCalls(BluetoothCacheMode::Uncached), 1U);
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
}

TEST_F(SdpRecoveryTest, ADeviceThatOpensAfterTheCancellationIsClosed) {
    plat::CancellationTokenSource source;
    auto waiting = decorator.WaitForSdp(source.Token());
    Advance(5999ms);
    // The recovery's own open is slow; the caller gives up while it runs.
    sim->Delay(SimOperation::BluetoothDeviceFromId, 3s);
    Advance(1ms);
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
    source.Cancel();
    loop->RunUntilIdle();
    ASSERT_TRUE(waiting.IsCompleted());
    waiting.Get();
    EXPECT_EQ(Logged("Failed recovering, exception: System.Threading.Tasks.TaskCanceledException"),
              1U);
    Advance(3s);
    EXPECT_EQ(Calls(SimOperation::BluetoothDeviceFromId).size(), 2U);
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
    EXPECT_EQ(RfcommCalls(BluetoothCacheMode::Uncached), 0U);
}

// The composition's registrations: the decorator by default, the plain awaiter under its name
// as the fallback, each new per request and built with "deviceId".
class SdpInstaller final : public plat::ioc::IInstaller {
public:
    void Install(plat::ioc::Container& container) override {
        container.Register(plat::ioc::Component<BtDeviceFactory>().For<IBtDeviceFactory>(),
                           plat::ioc::Component<BluetoothDeviceSdpRecoveryDecorator>()
                               .For<ISdpAwaiter>()
                               .LifestyleTransient()
                               .IsDefault(),
                           plat::ioc::Component<BluetoothDeviceSdpAwaiter>()
                               .For<ISdpAwaiter>()
                               .Named(BluetoothDeviceSdpAwaiter::REGISTRATION_NAME)
                               .LifestyleTransient()
                               .IsFallback());
    }
};

TEST_F(SdpRecoveryTest, TheComposedDecoratorWaitsThroughTheNamedPlainAwaiter) {
    OfferMap();
    FillCache();
    DI::ClassContainer::Register({std::make_shared<SdpInstaller>()});
    const auto factory = DI::ClassContainer::Resolve<Factory::IClassFactory>();
    plat::ioc::Arguments arguments;
    arguments.Add("deviceId", ClassicId());
    const auto awaiter = factory->Resolve<ISdpAwaiter>(arguments);
    EXPECT_NE(std::dynamic_pointer_cast<BluetoothDeviceSdpRecoveryDecorator>(awaiter), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<BluetoothDeviceSdpAwaiter>(factory->Resolve<ISdpAwaiter>(
                  BluetoothDeviceSdpAwaiter::REGISTRATION_NAME, arguments)),
              nullptr);
    auto waiting = awaiter->WaitForSdp(plat::CancellationToken::None());
    Drain(waiting);
    EXPECT_EQ(Logged("sdp already populated, returning."), 1U);
    EXPECT_EQ(Logged("successfuly waited for sdp"), 1U);
    factory->Release(awaiter);
    DI::ClassContainer::Unregister();
    loop->RunUntilIdle();
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
}

}  // namespace
}  // namespace Brindlewave::Bluetooth
