/*
 * Tests PingGattServiceWrapper against a fake GATT service. SetUuids makes the wrapper resolve a
 * service from the container, where FakeServiceRows builds a FakeGenericService and notes the
 * arguments; pings then arrive there as WriteData calls. A shared PingJournal records resolutions,
 * writes, releases and threading, and can hold back or fail a write. Writes run on the
 * dispatcher's thread while the tests run on their own, so the journal is guarded by a mutex and
 * waits use its condition variable. The timer runs on a manual clock, so ticks happen only when a
 * test advances it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BleClient/Gatt/GenericGattService.h"
#include "Common/Factory/IClassFactory.h"
#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/DI/ClassContainer.h"
#include "LinkdeckBtPwa/WebObjects/Ble/PingGattServiceWrapper.h"
#include "PairingTestSupport.h"
#include "Support/MainDispatcher.h"
#include "plat/ManualLoop.h"
#include "plat/Clock.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/ioc/Component.h"
#include "plat/ioc/Container.h"
#include "plat/ioc/IInstaller.h"

namespace LinkdeckBtPwa::WebObjects::Ble {
namespace {

using Brindlewave::Bluetooth::BleClient::Gatt::IGenericGattService;
using namespace std::chrono_literals;

// Declared ahead because the journal holds a weak pointer to it, while the class itself needs the
// journal.
class FakeGenericService;

// What the pinged services saw, shared by all of them; waits end on the recorded writes.
struct PingJournal {
    // Guards the fields below. A test that reads or sets them while pings may be running has to
    // hold it.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::vector<std::string>> resolutions;  // the four UUID arguments
    // The bytes of the pings in order of completion. A byte is added after any hold has ended, so
    // a held write is running but not yet listed here.
    std::vector<std::uint8_t> writes;
    int released = 0;
    int running = 0;
    // Counts writes that began while another was still running. It stays 0 as long as the wrapper
    // sends its pings one after another.
    int overlaps = 0;
    int offThread = 0;
    bool failWrites = false;
    std::optional<plat::TaskCompletionSource<void>> hold;  // the next write waits for it
    std::shared_ptr<Brindlewave::Threading::IDispatcher> dispatcher;  // the last resolution's
    // Weak, because the service owns the journal: a strong pointer would close a cycle and keep
    // released services alive.
    std::weak_ptr<FakeGenericService> service;  // the last resolution's

    // Waits in real time, at most 30 s, and returns false if the bytes don't arrive. It is needed
    // after a clock advance, because nobody hands the test the task of a timer's ping.
    bool WaitForWrites(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 30s, [&] { return writes.size() >= count; });
    }
    std::size_t Writes() {
        const std::lock_guard lock(mutex);
        return writes.size();
    }
};

class FakeGenericService final : public IGenericGattService {
public:
    FakeGenericService(std::shared_ptr<PingJournal> journal,
                       std::shared_ptr<Brindlewave::Threading::IDispatcher> dispatcher)
        : _journal(std::move(journal)), _dispatcher(std::move(dispatcher)) {}

    plat::Event<bool>& ConnectionStateUpdated() override { return connection; }
    // One event serves the three signals that no test raises.
    plat::Event<>& ServiceInvalidated() override { return unused; }
    plat::Task<void> InitService(std::shared_ptr<Brindlewave::Bluetooth::Proxies::IBluetoothLEDeviceProxy>,
                                 plat::CancellationToken) override {
        return plat::CompletedTask();
    }
    plat::Task<void> DisposeService() override { return plat::CompletedTask(); }
    void Dispose() override {
        const std::lock_guard lock(_journal->mutex);
        // Counts how often the wrapper lets a service go. The object itself may live on while a
        // test holds a reference.
        ++_journal->released;
    }
    plat::Event<>& RegisteredEvents() override { return unused; }
    plat::Event<>& UnregisteredEvents() override { return unused; }
    plat::Event<const plat::bluetooth::Bytes&>& ReceivedData() override { return received; }
    plat::Task<std::optional<plat::bluetooth::Bytes>> ReadData() override {
        return plat::FromResult(std::optional<plat::bluetooth::Bytes>());
    }
    // Runs in three steps: note the start under the lock, wait for the hold without it, then
    // record the bytes under the lock. Keeping the lock across the await would block the test that
    // has to release the hold.
    plat::Task<void> WriteData(plat::bluetooth::Bytes data) override {
        std::optional<plat::TaskCompletionSource<void>> hold;
        bool fail = false;
        {
            const std::lock_guard lock(_journal->mutex);
            // A missing dispatcher counts as the wrong thread too, so offThread being 0 also shows
            // that one was passed in.
            _journal->offThread += (_dispatcher && _dispatcher->HasThreadAccess()) ? 0 : 1;
            _journal->overlaps += _journal->running > 0 ? 1 : 0;
            ++_journal->running;
            // Takes the hold out of the journal, so it delays this write alone and a later one
            // goes straight through.
            hold = std::exchange(_journal->hold, std::nullopt);
            fail = _journal->failWrites;
        }
        // Wakes a test that waits for running to change; the second notification below is for
        // those waiting on writes.
        _journal->changed.notify_all();
        if (hold) {
            co_await hold->GetTask();
        }
        {
            const std::lock_guard lock(_journal->mutex);
            --_journal->running;
            _journal->writes.insert(_journal->writes.end(), data.begin(), data.end());
        }
        _journal->changed.notify_all();
        // Thrown after the bookkeeping, so a refused write still lowers running and has its bytes
        // in the journal.
        if (fail) {
            throw plat::InvalidOperationException("write refused");
        }
    }

    plat::Event<bool> connection;

private:
    std::shared_ptr<PingJournal> _journal;
    std::shared_ptr<Brindlewave::Threading::IDispatcher> _dispatcher;
    plat::Event<> unused;
    plat::Event<const plat::bluetooth::Bytes&> received;
};

class FakeServiceRows final : public plat::ioc::IInstaller {
public:
    explicit FakeServiceRows(std::shared_ptr<PingJournal> journal) : _journal(std::move(journal)) {}
    void Install(plat::ioc::Container& container) override {
        auto journal = _journal;
        // Transient, so each resolution builds a new service. The number of resolutions is then
        // the number of services the wrapper asked for.
        container.Register(plat::ioc::Component<IGenericGattService>()
                               .For<IGenericGattService>()
                               .LifestyleTransient()
                               .UsingFactory([journal](plat::ioc::Resolver& r) -> std::shared_ptr<IGenericGattService> {
                                   // The dispatcher and the UUIDs come as named arguments of the
                                   // resolution, so these names have to match those the wrapper
                                   // passes.
                                   auto dispatcher = r.Value<std::shared_ptr<Brindlewave::Threading::IDispatcher>>(
                                       "dispatcher");
                                   {
                                       const std::lock_guard lock(journal->mutex);
                                       journal->dispatcher = dispatcher;
                                       // Kept in the order service, indicate, write, read, which
                                       // the tests compare by position.
                                       journal->resolutions.push_back(
                                           {r.Value<std::string>("serviceUuid"),
                                            r.Value<std::string>("characIndicateUuid"),
                                            r.Value<std::string>("characWriteUuid"),
                                            r.Value<std::string>("characReadUuid")});
                                   }
                                   auto service = std::make_shared<FakeGenericService>(journal, dispatcher);
                                   const std::lock_guard lock(journal->mutex);
                                   journal->service = service;
                                   return service;
                               }));
    }

private:
    std::shared_ptr<PingJournal> _journal;
};

class PingWrapperTest : public ::testing::Test {
protected:
    // The journal, clock and wrapper already exist through their initialisers. Init comes last
    // because it needs the factory, and the factory needs the registered rows.
    PingWrapperTest() {
        Brindlewave::DI::ClassContainer::Register({std::make_shared<FakeServiceRows>(journal)});
        factory = Brindlewave::DI::ClassContainer::Resolve<Brindlewave::Factory::IClassFactory>();
        wrapper->Init(factory);
    }
    // Disposes the wrapper and drops the factory before unregistering the container they came
    // from. For a test that disposed the wrapper itself this is a second Dispose.
    ~PingWrapperTest() override {
        wrapper->Dispose();
        wrapper.reset();
        factory.reset();
        Brindlewave::DI::ClassContainer::Unregister();
    }
    void SetEcho(const std::string& write = "w") { wrapper->SetUuids("svc", "ind", write); }
    std::size_t Count(const std::string& text) const {
        return Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, text);
    }

    // First member, so it records from before the wrapper is made and is destroyed after it.
    Brindlewave::Testing::ScopedRecordingLogger log;
    std::shared_ptr<PingJournal> journal = std::make_shared<PingJournal>();
    // Has to stand above wrapper, whose initialiser passes it to Create.
    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
    std::shared_ptr<Brindlewave::Factory::IClassFactory> factory;
    std::shared_ptr<PingGattServiceWrapper> wrapper = PingGattServiceWrapper::Create(clock);
};

// Three calls lead to two resolutions. The second has the same UUIDs and keeps the service; the
// third differs in the write UUID alone, which is enough to release the old service and resolve
// another.
TEST_F(PingWrapperTest, TheSameUuidsResolveOnceAndAChangedWriteUuidResolvesAnew) {
    SetEcho();
    SetEcho();
    EXPECT_EQ(Count("no change"), 1U);
    SetEcho("w2");
    EXPECT_EQ(Count("Releasing existing service"), 1U);
    const std::lock_guard lock(journal->mutex);
    ASSERT_EQ(journal->resolutions.size(), 2U);
    EXPECT_EQ(journal->resolutions[0], (std::vector<std::string>{"svc", "ind", "w", ""}));
    EXPECT_EQ(journal->resolutions[1], (std::vector<std::string>{"svc", "ind", "w2", ""}));
    EXPECT_EQ(journal->released, 1);
}

TEST_F(PingWrapperTest, APingWithoutAServiceWritesNothing) {
    wrapper->Ping(7).Get();
    wrapper->SetUuids("", "ind", "w");
    wrapper->Ping(7).Get();
    // Both pings are logged and complete normally although no byte is written, so a ping without a
    // service is not an error for the caller.
    EXPECT_EQ(Count("Sending ping"), 2U);
    EXPECT_EQ(journal->Writes(), 0U);
}

TEST_F(PingWrapperTest, PingsWriteTheReasonOnTheObjectsThreadOneAtATime) {
    SetEcho();
    plat::TaskCompletionSource<void> hold;
    {
        const std::lock_guard lock(journal->mutex);
        // The journal's copy and the local one share their state, so setting the result below
        // releases the write that took the copy.
        journal->hold = hold;
    }
    auto first = wrapper->Ping(1);
    auto second = wrapper->Ping(2);
    {
        std::unique_lock lock(journal->mutex);
        // Waits until the first write has begun and taken the hold. Without this the next check
        // could run before either ping had started.
        ASSERT_TRUE(journal->changed.wait_for(lock, 30s, [&] { return journal->running == 1; }));
    }
    // Queued behind the second ping's first step: without serialization it would be writing.
    journal->dispatcher->InvokeAsync([] {}).Get();
    // The first byte is still held. The second ping would find no hold, so if it were allowed to
    // overlap, its 2 would already be listed.
    EXPECT_EQ(journal->Writes(), 0U);
    (void)hold.TrySetResult();
    first.Get();
    second.Get();
    const std::lock_guard lock(journal->mutex);
    EXPECT_EQ(journal->writes, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(journal->overlaps, 0);
    EXPECT_EQ(journal->offThread, 0);
}

TEST_F(PingWrapperTest, StartPingingPingsAtOnceAndOncePerPeriodUntilStopped) {
    SetEcho();
    wrapper->StartPinging(5, 1000).Get();
    EXPECT_EQ(journal->Writes(), 1U);
    // Stops 1 ms short of the first tick. A timer left over from the first call would fire at 1000
    // ms, while the one started now is due at 1999 ms.
    clock->Advance(999ms);
    wrapper->StartPinging(5, 1000).Get();  // replaces the timer: only one runs
    EXPECT_EQ(journal->Writes(), 2U);
    // Now at 1999 ms, the new timer's first tick. Each tick's write is awaited before the clock
    // moves again, so the ticks can't run together.
    clock->Advance(1000ms);
    ASSERT_TRUE(journal->WaitForWrites(3));
    clock->Advance(1000ms);
    ASSERT_TRUE(journal->WaitForWrites(4));
    // Pings are written in order, so once this one is done, writes of earlier ticks are done too.
    // A leftover timer would have pushed the count above 5.
    wrapper->Ping(0).Get();  // everything ticked so far has been written
    EXPECT_EQ(journal->Writes(), 5U);
    wrapper->StopPinging();
    // Five periods pass with the timer stopped; the closing ping again flushes anything that might
    // have been queued.
    clock->Advance(5000ms);
    wrapper->Ping(0).Get();
    const std::lock_guard lock(journal->mutex);
    EXPECT_EQ(journal->writes, (std::vector<std::uint8_t>{5, 5, 5, 5, 0, 0}));
}

TEST_F(PingWrapperTest, AnIntervalOfZeroOrLessRejectsAndKeepsTheRunningTimer) {
    SetEcho();
    wrapper->StartPinging(3, 1000).Get();
    for (const std::int32_t interval : {0, -5}) {
        // The interval is checked before anything else happens: no 4 is written at once and the
        // timer with 3 is not replaced. The tick below still sends 3, giving 3, 3, 0.
        EXPECT_THROW(wrapper->StartPinging(4, interval).Get(), plat::ArgumentOutOfRangeException);
    }
    clock->Advance(1000ms);
    ASSERT_TRUE(journal->WaitForWrites(2));
    wrapper->Ping(0).Get();
    const std::lock_guard lock(journal->mutex);
    EXPECT_EQ(journal->writes, (std::vector<std::uint8_t>{3, 3, 0}));
}

TEST_F(PingWrapperTest, ANullServiceUuidReleasesTheServiceAndThenThrows) {
    SetEcho();
    // The old service is released before the exception is thrown, so after the failed call there
    // is no service left and the next ping writes nothing.
    EXPECT_THROW(wrapper->SetUuids(std::nullopt, "ind", "w"), plat::NullReferenceException);
    wrapper->Ping(1).Get();
    EXPECT_EQ(journal->Writes(), 0U);
    const std::lock_guard lock(journal->mutex);
    EXPECT_EQ(journal->released, 1);
}

TEST_F(PingWrapperTest, AFailingWriteIsLoggedAndThePingStillCompletes) {
    SetEcho();
    {
        const std::lock_guard lock(journal->mutex);
        journal->failWrites = true;
    }
    // The fake's exception ends inside Ping, which logs it once and completes its task normally.
    // Callers therefore can't tell a failed ping from a sent one by the task.
    EXPECT_NO_THROW(wrapper->Ping(9).Get());
    EXPECT_EQ(Count("Failed sending ping: "), 1U);
}

TEST_F(PingWrapperTest, TheContractOperationsAnswerZeroAndDisposeReleasesTheService) {
    // These four answer 0 even before SetUuids, so they need no service.
    EXPECT_EQ(wrapper->Connect("x").Get(), 0);
    EXPECT_EQ(wrapper->Disconnect().Get(), 0);
    EXPECT_EQ(wrapper->ForceDisconnect().Get(), 0);
    EXPECT_EQ(wrapper->SetOs(true).Get(), 0);
    SetEcho();
    wrapper->StartPinging(1, 1000).Get();
    wrapper->Dispose();
    // Three periods pass after Dispose. The timer is stopped with the wrapper, so just the 1 sent
    // by StartPinging itself remains, and a later Ping completes without writing.
    clock->Advance(3000ms);
    wrapper->Ping(2).Get();
    const std::lock_guard lock(journal->mutex);
    EXPECT_EQ(journal->released, 1);
    EXPECT_EQ(journal->writes, (std::vector<std::uint8_t>{1}));
}

TEST_F(PingWrapperTest, TheServicesLinkStateIsRaisedOnTheMainDispatcherThroughTheGate) {
    // A loop run by hand as the main dispatcher lets the test change the gate between the raising
    // of an event and its delivery.
    auto ui = plat::ManualLoop::Create();
    const LinkdeckPwa::Testing::ScopedMainDispatcher main(
        std::make_shared<Brindlewave::Threading::CoreThreadDispatcher>(
            std::make_shared<plat::ui::CoreDispatcher>(ui)));
    std::vector<common::ProfileConnState> states;
    (void)wrapper->ConnectionStateChanged().Add([&](common::ProfileConnState s) { states.push_back(s); });
    SetEcho();
    std::shared_ptr<FakeGenericService> service;
    {
        const std::lock_guard lock(journal->mutex);
        // The strong reference keeps the first service alive after the wrapper replaces it, so its
        // event can still be raised at the end.
        service = journal->service.lock();
    }
    service->connection.Raise(true);
    // The gate counts at delivery: true was raised while it was open but is dropped because it is
    // shut when the loop runs.
    wrapper->SetIsInvocable(false);
    ui->RunUntilIdle();
    wrapper->SetIsInvocable(true);
    // Raised with the gate open again, yet nothing is seen until the loop runs, because delivery
    // is queued on the main dispatcher. Only this false arrives, as Disconnected.
    service->connection.Raise(false);
    EXPECT_TRUE(states.empty());
    ui->RunUntilIdle();
    EXPECT_EQ(states, std::vector<common::ProfileConnState>{common::ProfileConnState::Disconnected});
    SetEcho("other");  // the old service's handler is gone
    service->connection.Raise(true);
    ui->RunUntilIdle();
    EXPECT_EQ(states.size(), 1U);
}

}  // namespace
}  // namespace LinkdeckBtPwa::WebObjects::Ble
