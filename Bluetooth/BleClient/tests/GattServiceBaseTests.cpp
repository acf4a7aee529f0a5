/*
 * Exercises the life of a GATT service on the client side: finding it, setting up its
 * characteristics, invalidating it, recovering and disposing. A recording subclass supplies the
 * set-up and clean-up steps and can be told to fail, while the base class decides when to call
 * them and whether to try again uncached. Most checks read the simulated phone's call list and the
 * log, since the choice between cached and uncached queries shows there. Services register with a
 * container on construction, and the container then initialises them in turn and relays their
 * invalidations. The last part uses a real dispatcher thread to check where registration and
 * removal happen.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <stdexcept>

#include "BleClient/BleTypes.h"
#include "BleClient/Gatt/GattServiceBase.h"
#include "BleClient/Gatt/GattServiceContainer.h"
#include "BleClient/Gatt/GattUtils.h"
#include "BleFixture.h"
#include "BluetoothUtils/Proxies/BluetoothLEDeviceProxy.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {
namespace {

using plat::bluetooth::BluetoothCacheMode;
using plat::bluetooth::BluetoothTransport;
using plat::bluetooth::GattCharacteristicProperties;
using plat::bluetooth::sim::SimCharacteristic;
using plat::bluetooth::sim::SimOperation;
using plat::bluetooth::sim::SimService;
using CharacStatus = GattServiceBase::CharacStatus;

// Subscribes to the notifications of its service's first notifying characteristic and counts
// what reaches it; failures queued in `initFailures` are thrown by the next set-ups in turn.
class RecordingService final : public GattServiceBase {
public:
    RecordingService(std::shared_ptr<IGattServiceContainer> container, plat::Guid uuid,
                     bool requiresPairing)
        : GattServiceBase("RecordingService", std::move(container), uuid, requiresPairing) {}

    int initCalls = 0;
    int cleanups = 0;
    std::deque<std::exception_ptr> initFailures;
    // Shared with the event handler, so the counter stays valid even if a handler outlives the
    // service; it is atomic because values need not arrive on the test's thread.
    std::shared_ptr<std::atomic<int>> valuesHandled = std::make_shared<std::atomic<int>>(0);
    using GattServiceBase::HandleServiceCommunicationError;

protected:
    plat::Task<void> InitCharacteristics(const Characteristics& chars,
                                         plat::CancellationToken) override {
        // Counted before the queued failure is thrown, so failed attempts are included.
        ++initCalls;
        if (!initFailures.empty()) {
            // The failure leaves the queue before it is thrown, so a retry within the same
            // initialisation meets the next entry, or succeeds when there is none.
            const auto failure = initFailures.front();
            initFailures.pop_front();
            std::rethrow_exception(failure);
        }
        for (const auto& characteristic : chars) {
            if (plat::bluetooth::HasFlag(characteristic->CharacteristicProperties(),
                                         GattCharacteristicProperties::Notify)) {
                _subscribed = characteristic;
                // The handler is attached before notifications are switched on, so the first value
                // cannot be missed. It captures the counter and not the service.
                _token = characteristic->ValueChanged().Add(
                    [handled = valuesHandled](const auto&) { ++*handled; });
                (void)co_await characteristic
                    ->WriteClientCharacteristicConfigurationDescriptorAsync(
                        plat::bluetooth::GattClientCharacteristicConfigurationDescriptorValue::
                            Notify);
                break;
            }
        }
        // Reached also when no characteristic notifies, but not after a failure, so a service that
        // failed its set-up does not report itself ready.
        HandleServiceReady();
    }
    void CleanupCharacteristics() override {
        // Counts each call, including those with nothing to undo.
        ++cleanups;
        if (_subscribed) {
            // Without the removal, a later set-up would add a second handler and each value would
            // be counted twice. Clearing the pointer makes a repeated clean-up harmless.
            _subscribed->ValueChanged().Remove(_token);
            _subscribed.reset();
        }
    }

private:
    std::shared_ptr<plat::bluetooth::IGattCharacteristic> _subscribed;
    plat::EventToken _token{};
};

SimCharacteristic Characteristic(plat::Guid uuid, GattCharacteristicProperties properties,
                                 plat::bluetooth::Bytes value = {}) {
    SimCharacteristic characteristic;
    characteristic.Uuid = uuid;
    characteristic.Properties = properties;
    characteristic.Value = std::move(value);
    return characteristic;
}

// Starts each test with a linked phone that offers one service with one readable, notifying
// characteristic, and with the device already opened but no service made.
class GattServiceBaseTest : public Testing::BleFixture {
protected:
    GattServiceBaseTest() {
        phone->Gatt()->SetMtu(185);
        phone->Gatt()->AddService(SimService{
            serviceUuid,
            false,
            {Characteristic(
                notifyUuid,
                GattCharacteristicProperties::Read | GattCharacteristicProperties::Notify, {1})}});
        // An EXPECT because gtest's fatal assertions cannot be used in a constructor.
        EXPECT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
        loop->RunUntilIdle();
        device = OpenLe();
    }
    ~GattServiceBaseTest() override {
        // Services go before the device they were initialised with. Some tests have disposed
        // theirs already, which is fine because a second Dispose does not release anything again.
        for (const auto& service : services) {
            service->Dispose();
        }
        device->Dispose();
        loop->RunUntilIdle();
    }

    // Construct also registers the service with the container, so tests need no AddService call.
    // All services made here report into the same two records, so with several of them the states
    // are mixed in order of arrival.
    std::shared_ptr<RecordingService> MakeService(bool requiresPairing = false) {
        auto service =
            GattServiceBase::Construct<RecordingService>(container, serviceUuid, requiresPairing);
        service->ConnectionStateUpdated().Add(
            [this](bool connected) { states.push_back(connected); });
        service->ServiceInvalidated().Add([this] { ++invalidations; });
        services.push_back(service);
        return service;
    }
    // For set-ups that run to an end without a fault; tests that expect one call InitService
    // themselves and inspect the task.
    void Init(const std::shared_ptr<RecordingService>& service,
              plat::CancellationToken token = plat::CancellationToken::None()) {
        Drain(service->InitService(device, token));
    }

    const plat::Guid serviceUuid = plat::Guid::NewGuid();
    const plat::Guid notifyUuid = plat::Guid::NewGuid();
    std::shared_ptr<GattServiceContainer> container = std::make_shared<GattServiceContainer>();
    std::shared_ptr<Proxies::IBluetoothLEDeviceProxy> device;
    std::vector<std::shared_ptr<RecordingService>> services;
    std::vector<bool> states;
    int invalidations = 0;
};

// The PC's cache is empty at first, so the cached attempt fails and one uncached query finds the
// service. The second initialisation only validates: the number of service queries stays the same
// and the set-up does not run again.
TEST_F(GattServiceBaseTest, FindsTheServiceUncachedFirstThenValidatesWithoutQuerying) {
    const auto service = MakeService();
    Init(service);
    EXPECT_EQ(service->Status(), CharacStatus::VALID);
    EXPECT_EQ(states, std::vector<bool>{true});
    EXPECT_EQ(Logged("failed with cached mode, trying with uncached mode"), 1U);
    EXPECT_EQ(CallCount(SimOperation::GetGattServices, BluetoothCacheMode::Uncached), 1U);
    EXPECT_EQ(service->Tag(), "GattServiceBase_RecordingService");
    const auto queries = Calls(SimOperation::GetGattServices).size();
    Init(service);
    EXPECT_EQ(Logged("validated and done"), 1U);
    EXPECT_EQ(Calls(SimOperation::GetGattServices).size(), queries);
    EXPECT_EQ(service->initCalls, 1);
}

// What a failing set-up in the cached attempt leads to.
TEST_F(GattServiceBaseTest, ACachedFailureIsRetriedUncachedByItsKind) {
    // The last field is the number of exception lines logged before the retry; a plain
    // characteristics failure is retried without one, a disposed object is logged and then
    // retried, and a cancellation is not retried.
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool retried;
        std::size_t exLinesBeforeRetry;
    };
    const std::vector<Case> cases = {
        {"characteristics",
         std::make_exception_ptr(BleException(BleError::FailedToInitCharacteristics)), true, 0},
        {"disposed", std::make_exception_ptr(plat::ObjectDisposedException()), true, 1},
        {"cancelled", std::make_exception_ptr(plat::TaskCanceledException()), false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto service = MakeService();
        Init(service);  // fills the PC's cache
        // Drops the service but leaves the object usable, so the next initialisation begins anew
        // with a filled cache. Its cached attempt then gets as far as the set-up, where the queued
        // failure waits.
        Drain(service->DisposeService());
        // Calls and log lines pile up over the rows, so each row measures the difference from
        // here.
        const auto uncachedBefore =
            CallCount(SimOperation::GetCharacteristics, BluetoothCacheMode::Uncached);
        const auto exBefore = Logged("ex=");
        service->initFailures.push_back(c.failure);
        states.clear();
        Init(service);
        EXPECT_EQ(CallCount(SimOperation::GetCharacteristics, BluetoothCacheMode::Uncached) -
                      uncachedBefore,
                  c.retried ? 1U : 0U);
        if (c.retried) {
            EXPECT_EQ(Logged("ex=") - exBefore, c.exLinesBeforeRetry);
            EXPECT_EQ(service->Status(), CharacStatus::VALID);
            EXPECT_EQ(states, std::vector<bool>{true});
        } else {
            EXPECT_EQ(service->Status(), CharacStatus::NO_CHARACS);
            // A cancelled set-up reports one loss and gives the service up, where a retried one
            // reports only the final success.
            EXPECT_EQ(states, std::vector<bool>{false});
            EXPECT_EQ(service->PeripheralService(), nullptr);
        }
        // Takes the service out of the container before the next row makes its own.
        service->Dispose();
    }
}

TEST_F(GattServiceBaseTest,
       AfterACommunicationErrorOnlyAnUncachedCharacteristicQueryRunsAndValuesArriveOnce) {
    const auto service = MakeService();
    Init(service);
    // Stands for a failed exchange with the phone: the service turns invalid, reports the loss and
    // raises one invalidation, but keeps its service object.
    service->HandleServiceCommunicationError();
    loop->RunUntilIdle();
    EXPECT_EQ(service->Status(), CharacStatus::INVALID);
    EXPECT_EQ(invalidations, 1);
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    const auto serviceQueries = Calls(SimOperation::GetGattServices).size();
    const auto characQueries = Calls(SimOperation::GetCharacteristics).size();
    const auto lines = log->Texts().size();
    Init(service);
    // The service object was kept, so only its characteristics are read again, and from the phone
    // itself because the cached ones are no longer trusted.
    EXPECT_EQ(Calls(SimOperation::GetGattServices).size(), serviceQueries);
    const auto characCalls = Calls(SimOperation::GetCharacteristics);
    ASSERT_EQ(characCalls.size(), characQueries + 1);
    EXPECT_EQ(characCalls.back().CacheMode, BluetoothCacheMode::Uncached);
    const auto texts = log->Texts();
    // Searches only the lines written since the error. The text also matches inside \"uncached
    // mode\", so the first hit is the earliest line about either mode, and it must already be the
    // one announcing the fallback.
    const auto first = std::find_if(
        texts.begin() + static_cast<std::ptrdiff_t>(lines), texts.end(),
        [](const std::string& t) { return t.find("cached mode") != std::string::npos; });
    ASSERT_NE(first, texts.end());
    EXPECT_NE(first->find("failed with cached mode, trying with uncached mode"), std::string::npos);
    EXPECT_EQ(service->Status(), CharacStatus::VALID);
    EXPECT_EQ(service->cleanups, 1);
    // One notification must be counted once, which shows that the clean-up removed the first
    // handler before the new set-up added its own.
    ASSERT_TRUE(phone->Gatt()->Notify(notifyUuid, {9}));
    loop->RunUntilIdle();
    EXPECT_EQ(*service->valuesHandled, 1);
}

TEST_F(GattServiceBaseTest, OfTwoServicesWithOneUuidTheOneWithCharacteristicsIsAdopted) {
    // Replaces the constructor's service with two of the same UUID, the empty one first, so taking
    // the first match would fail.
    phone->Gatt()->RemoveService(serviceUuid);
    phone->Gatt()->AddService(SimService{serviceUuid, false, {}});
    phone->Gatt()->AddService(SimService{
        serviceUuid, false, {Characteristic(notifyUuid, GattCharacteristicProperties::Notify)}});
    const auto service = MakeService();
    Init(service);
    EXPECT_EQ(service->Status(), CharacStatus::VALID);
    EXPECT_EQ(Logged("disposing invalid service"), 1U);
    EXPECT_EQ(Logged("invalid service with empty characteristics"), 1U);
    // One open service means that the rejected one was closed and not leaked.
    EXPECT_EQ(sim->OpenCounts().Services, 1U);
}

TEST_F(GattServiceBaseTest, AnInactiveSessionLeavesTheServiceWaitingUntilItsStatusChanges) {
    const auto service = MakeService();
    Init(service);
    // Given up before the link drops, so that the next initialisation has to start over and cannot
    // merely validate.
    Drain(service->DisposeService());
    phone->DropLink(BluetoothTransport::LowEnergy);
    loop->RunUntilIdle();
    states.clear();
    invalidations = 0;
    Init(service);
    EXPECT_EQ(Logged("Waiting for session to become active before getting characs"), 1U);
    // Waiting is neither success nor loss, so nothing is reported and no set-up runs; the count of
    // 1 comes from the first initialisation.
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(service->Status(), CharacStatus::NO_CHARACS);
    EXPECT_EQ(service->initCalls, 1);
    ASSERT_TRUE(phone->ConnectLink(BluetoothTransport::LowEnergy));
    loop->RunUntilIdle();
    EXPECT_EQ(invalidations, 1);  // to Active, like any other change
}

TEST_F(GattServiceBaseTest, AClosedSessionAtValidationCleansUpAndReadsTheKeptService) {
    const auto service = MakeService();
    Init(service);
    // Unlike the case above, the service is still held when the link drops, so the drop itself
    // invalidates it.
    phone->DropLink(BluetoothTransport::LowEnergy);
    loop->RunUntilIdle();
    EXPECT_EQ(invalidations, 1);
    const auto serviceQueries = Calls(SimOperation::GetGattServices).size();
    const auto characQueries = Calls(SimOperation::GetCharacteristics).size();
    states.clear();
    Init(service);
    // Validation finds the session closed, cleans up the old characteristics once and reports the
    // loss. It then queries characteristics again on the service it kept, without looking the
    // service up anew.
    EXPECT_EQ(Logged("cleaning characs"), 1U);
    EXPECT_EQ(states, std::vector<bool>{false});
    EXPECT_EQ(Calls(SimOperation::GetGattServices).size(), serviceQueries);
    EXPECT_GT(Calls(SimOperation::GetCharacteristics).size(), characQueries);
    EXPECT_EQ(service->cleanups, 1);
}

TEST_F(GattServiceBaseTest, APairingServiceOnAnUnpairedDeviceFailsAndReportsLossTwice) {
    const auto service = MakeService(true);
    auto init = service->InitService(device, plat::CancellationToken::None());
    loop->RunUntilIdle();
    // Asserted first, so that Get below is known to throw and the check in the handler is not
    // skipped.
    ASSERT_TRUE(init.IsFaulted());
    try {
        init.Get();
    } catch (const BleException& e) {
        EXPECT_EQ(e.Error(), BleError::PairedBleRequired);
    }
    // The service was never ready, yet a loss is reported, and twice for the one failed call,
    // while the log line appears once.
    EXPECT_EQ(states, (std::vector<bool>{false, false}));
    EXPECT_EQ(Logged("device not paired, service not supported!"), 1U);
}

TEST_F(GattServiceBaseTest, AReleasedDeviceFailsTheInitialisation) {
    const auto released =
        Proxies::BluetoothLEDeviceProxy::Create(nullptr);  // disposed from the start
    const auto service = MakeService();
    // Here two attempts find no service, as the two log lines show, but the loss is reported once.
    auto init = service->InitService(released, plat::CancellationToken::None());
    loop->RunUntilIdle();
    ASSERT_TRUE(init.IsFaulted());
    try {
        init.Get();
    } catch (const BleException& e) {
        EXPECT_EQ(e.Error(), BleError::FailedToInitCharacteristics);
    }
    EXPECT_EQ(Logged("Gatt service not available, no result"), 2U);
    EXPECT_EQ(states, std::vector<bool>{false});
}

TEST_F(GattServiceBaseTest, DisposeTwiceReleasesOnceAndLeavesTheContainer) {
    const auto service = MakeService();
    Init(service);
    service->Dispose();
    EXPECT_EQ(sim->OpenCounts().Services, 0U);
    // The second call finds nothing initialised and says so, but still runs to its end, hence two
    // closing lines and one \"not initialized\".
    service->Dispose();
    EXPECT_EQ(Logged("not initialized"), 1U);
    EXPECT_EQ(Logged("Dispose() done"), 2U);
    // The container no longer knows the service, so updating does not set it up again and the
    // count stays at 1.
    Drain(container->UpdateServices(device, plat::CancellationToken::None()));
    EXPECT_EQ(service->initCalls, 1);
    auto afterDispose = service->InitService(device, plat::CancellationToken::None());
    loop->RunUntilIdle();
    // A disposed service refuses by failing the task and not by throwing from the call.
    EXPECT_TRUE(afterDispose.IsFaulted());
}

TEST_F(GattServiceBaseTest, DisposeDuringAnInitialisationOnTheDispatcherFollowsIt) {
    const auto service = MakeService();
    sim->Delay(SimOperation::GetGattServices, std::chrono::seconds(1));
    auto init = service->InitService(device, plat::CancellationToken::None());
    // Runs the initialisation up to the delayed query, where it stays suspended.
    loop->RunUntilIdle();
    // Must return at once: waiting here would block the only thread that can finish the
    // initialisation, and neither would ever end.
    service->Dispose();  // on the dispatcher's thread, with the lock held
    EXPECT_FALSE(init.IsCompleted());
    // Passes the 1 s delay. The initialisation ends first and the pending disposal then releases
    // the service it had found.
    Advance(std::chrono::seconds(2));
    EXPECT_TRUE(init.IsCompleted());
    EXPECT_EQ(service->PeripheralService(), nullptr);
    EXPECT_EQ(sim->OpenCounts().Services, 0U);
}

// The container's loop over its services.
TEST_F(GattServiceBaseTest, UpdateServicesGoesOnPastBluetoothFailuresAndStopsAtOthers) {
    // Services are initialised in the order they were made, so the healthy one at the end proves
    // that the loop went past both failures.
    const auto failing = MakeService();
    failing->initFailures.push_back(
        std::make_exception_ptr(BleException(BleError::RemoteLogicFailure)));
    const auto nonFatal = MakeService();
    nonFatal->initFailures.push_back(std::make_exception_ptr(plat::InvalidOperationException()));
    const auto healthy = MakeService();
    int containerInvalidations = 0;
    container->ServiceInvalidated().Add([&] { ++containerInvalidations; });
    Drain(container->UpdateServices(device, plat::CancellationToken::None()));
    EXPECT_EQ(healthy->Status(), CharacStatus::VALID);
    EXPECT_EQ(nonFatal->PeripheralService(), nullptr);
    // Only one of the two failures leads to an invalidation relayed by the container, and only one
    // is logged as an error.
    EXPECT_EQ(containerInvalidations, 1);
    EXPECT_EQ(LoggedAt(UiCommon::level_enum::err, "ex=Exception of type"), 1U);

    const auto fatal = MakeService();
    // An exception of a kind that is not a Bluetooth failure ends the loop and fails the update,
    // so the service behind it is never set up.
    fatal->initFailures.push_back(std::make_exception_ptr(std::runtime_error("program fault")));
    const auto after = MakeService();
    auto update = container->UpdateServices(device, plat::CancellationToken::None());
    loop->RunUntilIdle();
    EXPECT_TRUE(update.IsFaulted());
    EXPECT_EQ(after->initCalls, 0);

    plat::CancellationTokenSource cancelled;
    // Cancelled beforehand, so the loop stops before it reaches the last service, whose set-up
    // count stays at 0.
    cancelled.Cancel();
    auto stopped = container->UpdateServices(device, cancelled.Token());
    loop->RunUntilIdle();
    // Either ending is accepted; what matters is that the update does not succeed.
    EXPECT_TRUE(stopped.IsFaulted() || stopped.IsCanceled());
    EXPECT_EQ(Logged("connection cancelled"), 1U);
    EXPECT_EQ(after->initCalls, 0);
}

TEST_F(GattServiceBaseTest, AServiceAddedTwiceIsInitialisedAndRelayedTwice) {
    const auto service = MakeService();
    // Already registered by its construction, so this makes a second entry for the same service.
    container->AddService(service);
    int containerInvalidations = 0;
    container->ServiceInvalidated().Add([&] { ++containerInvalidations; });
    Drain(container->UpdateServices(device, plat::CancellationToken::None()));
    EXPECT_EQ(Logged("before init service"), 2U);
    // The second entry finds the service ready and only validates it.
    EXPECT_EQ(Logged("validated and done"), 1U);
    service->HandleServiceCommunicationError();
    loop->RunUntilIdle();
    // The container listens once per entry, so one error is relayed twice. Removing the service
    // takes away one entry only, and the next error adds one more, which gives 3.
    EXPECT_EQ(containerInvalidations, 2);
    container->RemoveService(*service);
    service->HandleServiceCommunicationError();
    loop->RunUntilIdle();
    EXPECT_EQ(containerInvalidations, 3);
}

// The three fields need 7 bytes on the wire, while the struct in memory is usually padded to 8, so
// it cannot simply be copied.
struct WireSample {
    std::uint8_t kind;
    std::uint16_t id;
    std::uint32_t length;
    // Sets which fields are written and in what order; a field left out of the tie would not reach
    // the buffer.
    [[nodiscard]] auto Fields() const { return std::tie(kind, id, length); }
};

TEST(GattUtilsTest, BuffersReadAsUtf8AndRecordsAreWrittenLittleEndianWithoutPadding) {
    EXPECT_EQ(GattUtils::GetStringFromBuffer({}), "");
    EXPECT_EQ(GattUtils::GetStringFromBuffer({'a', 'b', 'c'}), "abc");
    // Each field is written low byte first: 0x0203 becomes 03 02 and 0x04050607 becomes 07 06 05
    // 04, right behind the single byte 01.
    EXPECT_EQ(GattUtils::StructureToBuffer(WireSample{0x01, 0x0203, 0x04050607}),
              (plat::bluetooth::Bytes{0x01, 0x03, 0x02, 0x07, 0x06, 0x05, 0x04}));
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::BleClient::Gatt

namespace Brindlewave::Bluetooth::BleClient::Gatt {
namespace {

// Records on which thread the services register and leave.
class ThreadRecordingContainer final : public IGattServiceContainer {
public:
    explicit ThreadRecordingContainer(
        std::shared_ptr<Brindlewave::Threading::IDispatcher> dispatcher)
        : _dispatcher(std::move(dispatcher)) {}
    // Written on the dispatcher's thread and read by the test's, hence atomic.
    std::atomic<int> addedOnDispatcher{0};
    std::atomic<int> removedOnDispatcher{0};

    plat::Event<>& ServiceInvalidated() override { return _invalidated; }
    void AddService(const std::shared_ptr<IGattService>&) override {
        // A call from the wrong thread adds nothing, so the expected 1 fails both when the call is
        // missing and when it comes from elsewhere.
        addedOnDispatcher += _dispatcher->HasThreadAccess() ? 1 : 0;
    }
    void RemoveService(IGattService&) override {
        removedOnDispatcher += _dispatcher->HasThreadAccess() ? 1 : 0;
    }
    plat::Task<void> UpdateServices(std::shared_ptr<Proxies::IBluetoothLEDeviceProxy>,
                                    plat::CancellationToken) override {
        // Completes at once, since the test only constructs and disposes.
        co_return;
    }
    void DisposeServices() override {}

private:
    std::shared_ptr<Brindlewave::Threading::IDispatcher> _dispatcher;
    plat::Event<> _invalidated;
};

TEST(GattServiceThreadsTest, ConstructionAndDisposeFromAnotherThreadWaitForTheDispatcher) {
    const auto dispatcher =
        std::make_shared<Brindlewave::Threading::DedicatedDispatcher>("BtThreading", true);
    // Has to be in place before the service is constructed, so that its work goes to this
    // dispatcher's thread.
    Threading::ScopedBtDispatcher onBluetoothThread{dispatcher};
    const auto container = std::make_shared<ThreadRecordingContainer>(dispatcher);
    const auto service =
        GattServiceBase::Construct<RecordingService>(container, plat::Guid::NewGuid(), false);
    // Read straight after Construct with no waiting, so it holds only if the call blocks until the
    // dispatcher has registered the service. The check after Dispose works the same way.
    EXPECT_EQ(container->addedOnDispatcher, 1);
    service->Dispose();
    EXPECT_EQ(container->removedOnDispatcher, 1);
    service->Dispose();
    // The second Dispose does not leave the container again.
    EXPECT_EQ(container->removedOnDispatcher, 1);
    // Comes last because both construction and disposal need the dispatcher's thread to be
    // running.
    dispatcher->Quit();
}

}  // namespace
}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
