/*
 * Drives a GenericRfcommService against the simulated phone and checks the states it raises, the
 * answer of its connect task and what it leaves open. Most tests share one loop and one manual
 * clock: Connect starts a run, the test lets time pass or closes the phone's end, and the task
 * completes with 0 once the run is over. The last state can arrive after that completion, so the
 * tests wait for it before they compare the list. A run needs a device factory from Init and a
 * uuid before it looks up a device. RefusingRfcomm takes the place of the loopback sockets where
 * the retry times are measured, and the last test repeats the release on real threads.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "BtWebTestSupport.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "LinkdeckBtPwa/WebObjects/GenericRfcommService.h"
#include "Support/Loops.h"
#include "Support/MainDispatcher.h"
#include "plat/EventLoop.h"
#include "plat/bluetooth/LoopbackRfcomm.h"
#include "support/SimulatedPhone.h"
#include "plat/net/StreamSocket.h"

namespace LinkdeckBtPwa::WebObjects {
namespace {

using namespace std::chrono_literals;
using common::ProfileConnState;
using plat::bluetooth::BluetoothTransport;
using plat::bluetooth::sim::SimOperation;
using States = std::vector<ProfileConnState>;
namespace PairingTesting = Brindlewave::Bluetooth::Pairing::Testing;

// The phone offers this service and the object under test asks for it, so both sides have to use
// the same value.
constexpr const char* kUuid = "a1b2c3d4-0000-1000-8000-00805f9b34fb";

// Holds one initialized service without a uuid, the states it raised and the phone's ends of the
// accepted streams. A test that wants a connection calls OfferService and SetUuid first.
class GenericRfcommServiceTest : public Testing::DeviceFixture {
protected:
    GenericRfcommServiceTest() {
        service->Init(factory);
        (void)service->ConnectionStateChanged().Add([this](ProfileConnState s) { states.push_back(s); });
    }
    // The service is disposed and its posted work run off while the members its handler writes to
    // still exist. After that the phone's ends are closed.
    ~GenericRfcommServiceTest() override {
        service->Dispose();
        Settle();
        const std::lock_guard lock(phoneEndsMutex);
        for (auto& end : phoneEnds) {
            end->Close();
        }
    }
    // Makes the phone accept streams for kUuid. Tests that skip this call get a phone without the
    // service. Each accepted end is kept, because a test closes it to play the phone hanging up.
    void OfferService() {
        Finish(phone->OfferRfcomm(
            plat::bluetooth::RfcommServiceId::FromUuid(plat::Guid::Parse(kUuid)),
            [this](std::shared_ptr<plat::net::IStreamSocket> end) {
                const std::lock_guard lock(phoneEndsMutex);
                phoneEnds.push_back(std::move(end));
            }));
    }
    // Both counts come from the calls the simulator recorded, so they show how far a run got.
    std::size_t ServiceQueries() const { return Calls(SimOperation::GetRfcommServices).size(); }
    std::size_t DeviceLookups() const { return Calls(SimOperation::BluetoothDeviceFromId).size(); }
    // Lets simulated time pass until `done` or `limit`.
    template <typename Predicate>
    void Pass(plat::Duration limit, Predicate done) {
        (void)PairingTesting::PassTime(*loop, *clock, limit, done);
    }

    std::shared_ptr<plat::bluetooth::LoopbackRfcomm> rfcomm = plat::bluetooth::LoopbackRfcomm::Create();
    std::shared_ptr<GenericRfcommService> service = GenericRfcommService::Create(rfcomm, clock);
    States states;
    std::mutex phoneEndsMutex;
    std::vector<std::shared_ptr<plat::net::IStreamSocket>> phoneEnds;
};

TEST_F(GenericRfcommServiceTest, WithoutAUuidTheRunEndsAtOnceWithoutALookup) {
    EXPECT_EQ(Finish(service->Connect(ClassicId())), 0);
    WaitUntil([&] { return states.size() >= 1U; });  // raised after the run's own end
    // Settling after the wait gives a surplus event the chance to arrive, so the comparison also
    // proves that there was just one.
    Settle();
    EXPECT_EQ(states, States{ProfileConnState::Disconnected});
    EXPECT_EQ(DeviceLookups(), 0U);
    EXPECT_EQ(PairingTesting::CountLogged(log, "service uuid is not set"), 1U);
}

TEST_F(GenericRfcommServiceTest, BeforeInitTheRunFailsWithoutALookup) {
    // The fixture's own service has been through Init already, so this case needs a fresh one.
    auto bare = GenericRfcommService::Create(rfcomm, clock);
    States seen;
    (void)bare->ConnectionStateChanged().Add([&seen](ProfileConnState s) { seen.push_back(s); });
    // With the uuid set, the missing factory is the one thing that can stop the run.
    bare->SetUuid(kUuid);
    EXPECT_EQ(Finish(bare->Connect(ClassicId())), 0);
    Settle();
    EXPECT_EQ(seen, States{ProfileConnState::Disconnected});
    EXPECT_EQ(DeviceLookups(), 0U);
    EXPECT_EQ(PairingTesting::CountLogged(log, "the device factory is not set"), 1U);
    bare->Dispose();
}

TEST_F(GenericRfcommServiceTest, AnUnknownDeviceEndsTheRunWithoutRetry) {
    service->SetUuid(kUuid);
    EXPECT_EQ(Finish(service->Connect("Bluetooth#Bluetooth00:00:00:00:00:01-00:00:00:00:00:02")), 0);
    WaitUntil([&] { return states.size() >= 1U; });  // raised after the run's own end
    Settle();
    EXPECT_EQ(states, States{ProfileConnState::Disconnected});
    // The run stopped at the device lookup and never got as far as asking for services.
    EXPECT_EQ(ServiceQueries(), 0U);
}

TEST_F(GenericRfcommServiceTest, AMissingServiceIsQueriedFiveTimesAndReportedAfterTheSchedule) {
    service->SetUuid(kUuid);
    auto connecting = service->Connect(ClassicId());
    // The run lasts about 28 s: it is still open after 27.9 s and has to be over within one second
    // more.
    Pass(27900ms, [&] { return connecting.IsCompleted(); });
    EXPECT_FALSE(connecting.IsCompleted());
    EXPECT_TRUE(states.empty());
    // A second connect during the run answers at once and raises nothing.
    EXPECT_EQ(Finish(service->Connect(ClassicId())), 0);
    Pass(1s, [&] { return connecting.IsCompleted(); });
    ASSERT_TRUE(connecting.IsCompleted());
    EXPECT_EQ(connecting.Get(), 0);
    WaitUntil([&] { return states.size() >= 1U; });  // raised after the run's own end
    Settle();
    // The second connect answered 0 as well, but the single state belongs to the first run.
    EXPECT_EQ(states, States{ProfileConnState::Disconnected});
    // Five lines stand for the five attempts of the one run; the second connect started none.
    EXPECT_EQ(PairingTesting::CountLogged(log, "Cannot find service "), 5U);
    EXPECT_EQ(PairingTesting::CountLogged(log, "already connecting"), 1U);
}

TEST_F(GenericRfcommServiceTest, DisconnectDuringAWaitEndsTheRunAndReleasesEverything) {
    service->SetUuid(kUuid);
    auto connecting = service->Connect(ClassicId());
    // Once this line is logged the first attempt has failed, so the disconnect hits the run while
    // it waits for the next one.
    WaitForLogged("Cannot find service ", 1);
    auto disconnecting = service->Disconnect();
    EXPECT_EQ(Finish(disconnecting), 0);
    EXPECT_EQ(Finish(connecting), 0);
    WaitUntil([&] { return states.size() >= 1U; });  // raised after the run's own end
    Settle();
    EXPECT_EQ(states, States{ProfileConnState::Disconnected});
    // The device opened for the lookup must be released although the run was cut off between two
    // attempts.
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
    EXPECT_EQ(sim->OpenCounts().Services, 0U);
}

TEST_F(GenericRfcommServiceTest, TheStreamIsReportedUpUntilThePhoneClosesIt) {
    OfferService();
    service->SetUuid(kUuid);
    auto connecting = service->Connect(ClassicId());
    WaitUntil([&] { return !states.empty(); });
    EXPECT_EQ(states, States{ProfileConnState::Connected});
    // The connect task covers the whole life of the stream, not just its opening, so it stays open
    // while the state is Connected.
    EXPECT_FALSE(connecting.IsCompleted());
    {
        // The lock is held in a block of its own, so it is free again before the loop runs on and
        // may call back into the fixture.
        const std::lock_guard lock(phoneEndsMutex);
        ASSERT_EQ(phoneEnds.size(), 1U);
        phoneEnds[0]->Close();
    }
    EXPECT_EQ(Finish(connecting), 0);
    WaitUntil([&] { return states.size() >= 2U; });  // raised after the run's own end
    Settle();
    EXPECT_EQ(states, (States{ProfileConnState::Connected, ProfileConnState::Disconnected}));
}

// A disconnect followed at once by a connect while the old run is still busy: the old run,
// ending, must not cancel the new one.
TEST_F(GenericRfcommServiceTest, AConnectRightAfterADisconnectConnects) {
    OfferService();
    service->SetUuid(kUuid);
    // The delay keeps the first run inside its device lookup, so it is still busy when the other
    // two calls come.
    sim->Delay(SimOperation::BluetoothDeviceFromId, 1s);
    auto first = service->Connect(ClassicId());
    // Lets the first run reach the delayed lookup without moving the clock.
    loop->RunUntilIdle();
    auto disconnecting = service->Disconnect();
    auto second = service->Connect(ClassicId());
    // Lifted again, so that lookups from here on are not held up.
    sim->Delay(SimOperation::BluetoothDeviceFromId, 0s);
    Pass(2s, [&] { return first.IsCompleted(); });
    EXPECT_EQ(Finish(first), 0);
    EXPECT_EQ(Finish(disconnecting), 0);
    WaitUntil([&] { return states.size() >= 2; });
    // The old run's end is reported before the new run's connection, so script is left with
    // Connected as the last state.
    EXPECT_EQ(states, (States{ProfileConnState::Disconnected, ProfileConnState::Connected}));
    EXPECT_EQ(PairingTesting::CountLogged(log, "already cancelled"), 0U);
    // The second task lasts as long as its stream, so it has to be disconnected before it can be
    // waited for.
    EXPECT_EQ(Finish(service->Disconnect()), 0);
    EXPECT_EQ(Finish(second), 0);
}

// Sockets whose every connect is refused; each attempt's moment on the clock is kept.
class RefusingRfcomm final : public plat::bluetooth::IRfcomm {
public:
    // Takes the clock that the service waits on, so the recorded moments can be compared with its
    // schedule.
    explicit RefusingRfcomm(std::shared_ptr<plat::ManualClock> clock) : _clock(std::move(clock)) {}

    plat::Task<std::shared_ptr<plat::bluetooth::IRfcommServiceProvider>> CreateServiceProviderAsync(
        plat::bluetooth::RfcommServiceId) override {
        throw plat::NotSupportedException("not in these tests");
    }
    std::shared_ptr<plat::net::IStreamSocketListener> CreateListener() override {
        throw plat::NotSupportedException("not in these tests");
    }
    // The socket keeps a plain reference to this object, which therefore has to outlive each
    // socket it hands out.
    std::shared_ptr<plat::net::IStreamSocket> CreateSocket() override {
        return std::make_shared<Socket>(*this);
    }
    // Gives the attempts as offsets from `since`, in the order made. The list is a copy built
    // under the lock.
    [[nodiscard]] std::vector<plat::Duration> Attempts(plat::SteadyTime since) const {
        const std::lock_guard lock(_mutex);
        std::vector<plat::Duration> attempts;
        for (const auto at : _attempts) {
            attempts.push_back(at - since);
        }
        return attempts;
    }

private:
    class Socket final : public plat::net::IStreamSocket {
    public:
        explicit Socket(RefusingRfcomm& owner) : _owner(owner) {}
        plat::Task<void> ConnectAsync(std::string, std::string, plat::net::SocketProtectionLevel) override {
            {
                const std::lock_guard lock(_owner._mutex);
                // The moment is taken before the refusal is returned, so each call counts as an
                // attempt.
                _owner._attempts.push_back(_owner._clock->Now());
            }
            // The refusal is a failed task and not a throw from the call, so it arrives where the
            // caller awaits the connect.
            return plat::FromException<void>(
                plat::PlatformException(plat::net::kConnectionRefused, "refused"));
        }
        // No connect succeeds, so there are no streams to give.
        std::shared_ptr<plat::net::IInputStream> InputStream() override { return nullptr; }
        std::shared_ptr<plat::net::IOutputStream> OutputStream() override { return nullptr; }
        void Close() override {}

    private:
        RefusingRfcomm& _owner;
    };

    std::shared_ptr<plat::ManualClock> _clock;
    mutable std::mutex _mutex;
    std::vector<plat::SteadyTime> _attempts;
};

TEST_F(GenericRfcommServiceTest, RefusedConnectsAreRetriedOnTheSchedule) {
    // The service itself has to be found, so that the refused socket is the one thing that goes
    // wrong.
    OfferService();
    auto refusing = std::make_shared<RefusingRfcomm>(clock);
    auto retrying = GenericRfcommService::Create(refusing, clock);
    retrying->Init(factory);
    States seen;
    (void)retrying->ConnectionStateChanged().Add([&seen](ProfileConnState s) { seen.push_back(s); });
    retrying->SetUuid(kUuid);
    const auto start = clock->Now();
    auto connecting = retrying->Connect(ClassicId());
    // The same limits as for a missing service: a run with refused sockets is also still open
    // after 27.9 s and over within the next second.
    Pass(27900ms, [&] { return connecting.IsCompleted(); });
    EXPECT_FALSE(connecting.IsCompleted());
    Pass(1s, [&] { return connecting.IsCompleted(); });
    EXPECT_EQ(Finish(connecting), 0);
    Settle();
    EXPECT_EQ(seen, States{ProfileConnState::Disconnected});
    // The service is looked up once (cached, then uncached) and kept; only the socket is tried
    // again. Each attempt runs within a few steps of its due moment.
    EXPECT_EQ(ServiceQueries(), 2U);
    // The line appears once for each of the five attempts, although the phone was asked just
    // twice.
    EXPECT_EQ(PairingTesting::CountLogged(log, "Got service"), 5U);
    const auto attempts = refusing->Attempts(start);
    ASSERT_EQ(attempts.size(), 5U);
    // The moments add up the waits between attempts: 1, 2, 5 and 10 s give 0, 1, 3, 8 and 18 s.
    // The run ends about 10 s after the last one.
    const plat::Duration due[] = {0s, 1s, 3s, 8s, 18s};
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        EXPECT_GE(attempts[i], due[i]) << i;
        // The clock moves in steps, so an attempt may be a little late but never early: the fifth
        // has to fall between 18.0 and 18.2 s.
        EXPECT_LT(attempts[i], due[i] + 200ms) << i;
    }
    retrying->Dispose();
    Settle();
    // The service that was kept between attempts must not stay open after the object is disposed.
    EXPECT_EQ(sim->OpenCounts().Services, 0U);
}

// The phone closes the stream while the object is being released: the reads, the posted
// dispatches and the clean-up must not reach a freed object (checked by the sanitizers).
TEST_F(GenericRfcommServiceTest, ReleasingTheObjectWhileTheStreamEndsRunsNothingIntoIt) {
    OfferService();
    service->SetUuid(kUuid);
    auto connecting = service->Connect(ClassicId());
    WaitUntil([&] { return !states.empty(); });
    // Lets the test see when the last holder has let go of the object.
    std::weak_ptr<GenericRfcommService> weak = service;
    {
        const std::lock_guard lock(phoneEndsMutex);
        ASSERT_EQ(phoneEnds.size(), 1U);
        phoneEnds[0]->Close();
    }
    // Called straight after the close without running the loop in between, so the news of the
    // closed stream is still on its way when the object is released.
    service->Dispose();
    service.reset();
    EXPECT_EQ(Finish(connecting), 0);
    Settle();
    WaitUntil([&] { return weak.expired(); });
    EXPECT_EQ(states.front(), ProfileConnState::Connected);
    // The closing Disconnected may or may not get through before the release, so one state or two
    // are both right.
    EXPECT_LE(states.size(), 2U);
    EXPECT_EQ(sim->OpenCounts().Devices, 0U);
    EXPECT_EQ(sim->OpenCounts().Services, 0U);
    // The fixture's destructor calls Dispose on this member, so it must not be left null.
    service = GenericRfcommService::Create(rfcomm, clock);
}

TEST_F(GenericRfcommServiceTest, WithTheGateOffNothingIsDeliveredLater) {
    service->SetIsInvocable(false);
    // Without a uuid the run ends at once and would raise Disconnected, so there is an event for
    // the gate to hold back.
    EXPECT_EQ(Finish(service->Connect(ClassicId())), 0);
    Settle();
    // Opening the gate again shows that the event was dropped and not stored for later.
    service->SetIsInvocable(true);
    Settle();
    EXPECT_TRUE(states.empty());
}

// The same release on the threads of a running program: the phone's end closes while the
// object is let go, so the read's end, the posted dispatches and the clean-up race the release.
TEST(GenericRfcommServiceOnThreads, ReleasingWhileTheStreamEndsRunsNothingIntoIt) {
    // The Bluetooth work, the main dispatcher and the simulator's events each get a thread of
    // their own here, in place of the fixture's single loop.
    auto bt = std::make_shared<Brindlewave::Threading::DedicatedDispatcher>("BtThreading", true);
    const Brindlewave::Bluetooth::Threading::ScopedBtDispatcher onBt(bt);
    auto ui = plat::EventLoop::Start("ui");
    const LinkdeckPwa::Testing::ScopedMainDispatcher onMain(*ui);
    auto events = plat::EventLoop::Start("SimEvents");
    const auto clock = std::make_shared<plat::ManualClock>();
    const Testing::SimulatedPhone simulated(clock, events->Context());
    const auto& sim = simulated.sim;
    const auto& phone = simulated.phone;
    // The container has to know the device rows before the factory can be resolved from it.
    Brindlewave::DI::ClassContainer::Register({std::make_shared<Testing::DeviceRows>()});
    auto factory = Brindlewave::DI::ClassContainer::Resolve<Brindlewave::Factory::IClassFactory>();
    const auto rfcomm = plat::bluetooth::LoopbackRfcomm::Create();

    // Guards phoneEnds and seen, which are written from callbacks; `changed` is signalled for
    // either of them.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::shared_ptr<plat::net::IStreamSocket>> phoneEnds;
    std::vector<ProfileConnState> seen;
    ASSERT_TRUE(phone
                    ->OfferRfcomm(plat::bluetooth::RfcommServiceId::FromUuid(plat::Guid::Parse(kUuid)),
                                  [&](std::shared_ptr<plat::net::IStreamSocket> end) {
                                      const std::lock_guard lock(mutex);
                                      phoneEnds.push_back(std::move(end));
                                      changed.notify_all();
                                  })
                    .WaitFor(30s));
    // The order in which the threads meet differs from run to run, so the release is tried several
    // times.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        auto service = GenericRfcommService::Create(rfcomm, clock);
        service->Init(factory);
        (void)service->ConnectionStateChanged().Add([&](ProfileConnState state) {
            const std::lock_guard lock(mutex);
            seen.push_back(state);
            changed.notify_all();
        });
        service->SetUuid(kUuid);
        auto connecting = service->Connect(phone->DeviceId(BluetoothTransport::Classic));
        std::shared_ptr<plat::net::IStreamSocket> end;
        {
            std::unique_lock lock(mutex);
            // The state and the phone's end arrive through separate callbacks in no fixed order,
            // so the wait asks for both.
            ASSERT_TRUE(changed.wait_for(lock, 30s, [&] {
                return !seen.empty() && seen.back() == ProfileConnState::Connected && !phoneEnds.empty();
            }));
            end = phoneEnds.back();
            // Cleared so that the check at the end of the round counts just what came after the
            // connection.
            seen.clear();
        }
        std::weak_ptr<GenericRfcommService> weak = service;
        // The thread holds its own reference to the stream, so the stream lives until the close is
        // done, whatever happens to the object.
        std::thread closing([end] { end->Close(); });
        service->Dispose();
        service.reset();
        closing.join();
        ASSERT_TRUE(connecting.WaitFor(30s));
        EXPECT_EQ(connecting.Get(), 0);
        // Work on one thread may post to the other, so a single round through both could miss what
        // the first pass set off.
        for (int pass = 0; pass < 2; ++pass) {
            // An empty work item serves as a barrier: when it completes, what was queued before it
            // has run.
            ASSERT_TRUE(bt->InvokeAsync([] {}).WaitFor(30s));
            LinkdeckPwa::Testing::Flush(*ui);
        }
        EXPECT_TRUE(weak.expired());
        // The simulator has to finish its own work before its open counts mean anything.
        ASSERT_TRUE(sim->WhenIdle().WaitFor(30s));
        ASSERT_TRUE(bt->InvokeAsync([] {}).WaitFor(30s));
        EXPECT_EQ(sim->OpenCounts().Devices, 0U);
        EXPECT_EQ(sim->OpenCounts().Services, 0U);
        const std::lock_guard lock(mutex);
        // At most the one Disconnected may follow the connection.
        EXPECT_LE(seen.size(), 1U);
    }
    factory.reset();
    Brindlewave::DI::ClassContainer::Unregister();
    {
        const std::lock_guard lock(mutex);
        for (auto& end : phoneEnds) {
            end->Close();
        }
    }
    // The Bluetooth thread goes first, as its work posts to the others, and each shutdown is
    // waited for before the next begins.
    ASSERT_TRUE(bt->QuitSafely().WaitFor(30s));
    ASSERT_TRUE(events->ShutdownGracefully().WaitFor(30s));
    ASSERT_TRUE(ui->ShutdownGracefully().WaitFor(30s));
}

}  // namespace
}  // namespace LinkdeckBtPwa::WebObjects
