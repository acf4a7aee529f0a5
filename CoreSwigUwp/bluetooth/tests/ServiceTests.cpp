// The service base as an overridable class: which slots a subclass connects, base calls that
// reach the core's own implementation (or fail) without coming back to the override, slot
// calls from the core's thread, the borrowed signals, and Dispose while the core is inside a
// slot call.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>

#include "BluetoothTestSupport.h"
#include "CoreSwigUwp/common/Common.h"
#include "plat/TaskHooks.h"

namespace Brindlewave::Swig::testing {
namespace {

using bt::IBluetoothService;
using Completion = IBluetoothService::Completion;
using Peer = IBluetoothService::Peer;
using Slots = IBluetoothService::Overrides;

std::shared_ptr<error_code> CodeOf(std::int32_t value) {
    return std::make_shared<error_code>(Common::GlobalCategory()->error_code(value));
}

// ---- subclasses -------------------------------------------------------------------------
struct OnlyForce : IBluetoothService {
    OnlyForce() : IBluetoothService(OverridesOf<OnlyForce>()) {}
    void forceDisconnect(Completion callback) override {
        ++calls;
        IBluetoothService::forceDisconnect(std::move(callback));
    }
    std::atomic<int> calls{0};
};

struct TwoLevelsDown : OnlyForce {};

struct AllFour : IBluetoothService {
    AllFour() : IBluetoothService(OverridesOf<AllFour>()) {}
    void connect(Peer peer, Completion callback) override {
        peers.Add(peer ? peer->address()->getUllAddress() : 0);
        keptPeer = peer;
        if (callback) {
            callback(std::make_shared<error_code>());
        }
    }
    void disconnect(Completion) override {}
    void forceDisconnect(Completion) override {}
    void dispatchOnDisconnected(std::shared_ptr<error_code> ec) override {
        codes.Add(ec ? ec->value() : -1);
    }
    Arrivals<std::uint64_t> peers;
    Arrivals<std::int32_t> codes;
    Peer keptPeer;
};

// Its override fails: the failure goes to the unhandled-failure hook, never into the core.
struct Failing : IBluetoothService {
    Failing() : IBluetoothService(OverridesOf<Failing>()) {}
    void dispatchOnDisconnected(std::shared_ptr<error_code>) override {
        throw std::runtime_error("override failed");
    }
};

// Hides `connect` with other parameter types: not an override.
struct OtherConnect : IBluetoothService {
    OtherConnect() : IBluetoothService(OverridesOf<OtherConnect>()) {}
    void connect(int) {}
};

// An overload beside the override still finds it.
struct Overloaded : IBluetoothService {
    Overloaded() : IBluetoothService(OverridesOf<Overloaded>()) {}
    using IBluetoothService::connect;
    void connect(int) {}
    void connect(Peer, Completion) override {}
};

// Calls the base connect, which has no implementation of the core's own.
struct ConnectCallsBase : IBluetoothService {
    ConnectCallsBase() : IBluetoothService(OverridesOf<ConnectCallsBase>()) {}
    void connect(Peer peer, Completion callback) override {
        ++calls;
        try {
            IBluetoothService::connect(std::move(peer), std::move(callback));
        } catch (const plat::InvalidOperationException&) {
            ++refused;
        }
    }
    std::atomic<int> calls{0};
    std::atomic<int> refused{0};
};

class Services : public BluetoothTest {
protected:
    // Calls an entry on the core's own thread, as the core does.
    template <class Row, class... A>
    static void FromCore(A... args) {
        core::RunOnCoreThread([&] { BluetoothPINVOKE::Call<Row>(args...); });
    }
};

TEST_F(Services, ConnectTheSlotsTheirClassOverrides) {
    const struct {
        const char* name;
        std::function<std::shared_ptr<IBluetoothService>()> make;
        Slots expected;
    } cases[] = {
        {"only forceDisconnect",
         [] { return IBluetoothService::Make<OnlyForce>(); },
         {false, false, true, false}},
        {"inherited two levels down",
         [] { return IBluetoothService::Make<TwoLevelsDown>(); },
         {false, false, true, false}},
        {"all four", [] { return IBluetoothService::Make<AllFour>(); }, {true, true, true, true}},
        {"connect with other parameters",
         [] { return IBluetoothService::Make<OtherConnect>(); },
         {false, false, false, false}},
        {"an overload beside the override",
         [] { return IBluetoothService::Make<Overloaded>(); },
         {true, false, false, false}},
        {"the bare service",
         [] { return std::make_shared<IBluetoothService>(); },
         {false, false, false, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.make()->ConnectedSlots(), c.expected) << c.name;
    }
    static_assert(IBluetoothService::OverridesOf<OnlyForce>() == Slots{false, false, true, false});
    static_assert(IBluetoothService::OverridesOf<OtherConnect>() == Slots{});
}

TEST_F(Services, ABaseForceDisconnectReachesTheCoresOwnOnceAndNotTheOverride) {
    auto service = IBluetoothService::Make<OnlyForce>();
    core::ScopedCallLog log;
    service->forceDisconnect(nullptr);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{
                              "IBluetoothService_forceDisconnectSwigExplicitIBluetoothService"}));
    EXPECT_EQ(service->calls, 1);

    // Dispatched by the core: the slot, the override, then the explicit entry once.
    FromCore<btrows::IBluetoothService_forceDisconnect>(service->CPtr(), nullptr);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{
                              "IBluetoothService_forceDisconnect",
                              "IBluetoothService_forceDisconnectSwigExplicitIBluetoothService"}));
    EXPECT_EQ(service->calls, 2);
}

TEST_F(Services, TheCoresOwnForceDisconnectAnswersZeroOnTheCoreThread) {
    IBluetoothService bare;
    auto answers = std::make_shared<Arrivals<std::int32_t>>();
    bare.forceDisconnect([answers](std::shared_ptr<error_code> ec) { answers->Add(ec->value()); });
    ASSERT_TRUE(answers->WaitFor(1));
    core::RunOnCoreThread([] {});  // the core's thread has let go of what it answered with
    EXPECT_EQ(answers->Values(), std::vector<std::int32_t>{0});
    EXPECT_EQ(answers->Threads()[0], core::CoreThreadId());
}

TEST_F(Services, ConnectWithoutAnImplementationOfItsOwnRaisesInvalidOperation) {
    IBluetoothService bare;
    EXPECT_THROW(bare.connect(nullptr, nullptr), plat::InvalidOperationException);
    EXPECT_THROW(bare.disconnect(nullptr), plat::InvalidOperationException);

    // An override calling the base: the core comes back once, then notices the re-entry.
    auto service = IBluetoothService::Make<ConnectCallsBase>();
    service->connect(nullptr, nullptr);
    EXPECT_EQ(service->calls, 2);
    EXPECT_EQ(service->refused, 1);
    FromCore<btrows::IBluetoothService_connect>(service->CPtr(), nullptr, nullptr);
    EXPECT_EQ(service->calls, 3);
    EXPECT_EQ(service->refused, 2);
}

TEST_F(Services, SlotCallsFromTheCoreThreadReadTheCoresValues) {
    auto service = IBluetoothService::Make<AllFour>();
    const CMacAddress address(std::uint64_t{0xA1B2C3D4E5F6});
    bt::BluetoothPeer peer(&address, Text("phone"), 0x5A020C, true);
    auto recorder = core::MakeRecorder("ErrorCodeCallback");
    FromCore<btrows::IBluetoothService_connect>(service->CPtr(), peer.CPtr(),
                                                recorder.functionObject);
    EXPECT_EQ(service->peers.Values(), std::vector<std::uint64_t>{0xA1B2C3D4E5F6});
    EXPECT_EQ(service->peers.Threads()[0], core::CoreThreadId());
    ASSERT_EQ(recorder.log->Count(), 1u);
    EXPECT_EQ(recorder.log->Calls()[0].values, std::vector<std::string>{"error_code(0)"});
    EXPECT_EQ(recorder.log->Calls()[0].thread, core::CoreThreadId());
    ASSERT_TRUE(service->keptPeer);
    EXPECT_EQ(service->keptPeer->CPtr(), nullptr) << "the lent peer is not kept past the call";

    FromCore<btrows::IBluetoothService_connect>(service->CPtr(), nullptr, nullptr);
    EXPECT_EQ(service->peers.Values().back(), 0u) << "a null peer passes null";

    const auto code = CodeOf(20005);
    FromCore<btrows::IBluetoothService_dispatchOnDisconnected>(service->CPtr(), code->CPtr());
    EXPECT_EQ(service->codes.Values(), std::vector<std::int32_t>{20005});
    CommonPINVOKE::Invoke<rows::delete_ErrorCodeCallback>(recorder.functionObject);
}

TEST_F(Services, AFailingOverrideReachesTheUnhandledFailureHook) {
    std::vector<std::exception_ptr> reported;
    std::mutex mutex;
    plat::ScopedUnhandledExceptionHook hook([&](std::exception_ptr failure) {
        std::lock_guard lock(mutex);
        reported.push_back(failure);
    });
    auto service = IBluetoothService::Make<Failing>();
    const auto code = CodeOf(1);
    FromCore<btrows::IBluetoothService_dispatchOnDisconnected>(service->CPtr(), code->CPtr());
    std::lock_guard lock(mutex);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(reported[0]), std::runtime_error);
    EXPECT_FALSE(BluetoothPINVOKE::SWIGPendingException::Pending());
}

TEST_F(Services, TwoReadsOfASignalAreTwoProxiesOfOneCoreSignal) {
    ScopedMainDispatcher ui;
    IBluetoothService bare;
    auto first = bare.onDisconnected();
    auto second = bare.onDisconnected();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->CPtr(), second->CPtr());
    EXPECT_NE(first->CPtr(), bare.onEventError()->CPtr());

    auto values = std::make_shared<Arrivals<std::string>>();
    auto record = [values](std::shared_ptr<error_code> ec) {
        values->Add(ec->CPtr() != nullptr ? std::to_string(ec->value()) : "<null>");
    };
    (void)first->connect(record);
    (void)second->connect(record);
    bare.dispatchOnDisconnected(CodeOf(20005));
    EXPECT_TRUE(values->Values().empty()) << "delivered on the UI thread, after the emission";
    EXPECT_EQ(ui->Drain(), 2u);
    EXPECT_EQ(values->Values(), (std::vector<std::string>{"20005", "20005"}));
    EXPECT_EQ(values->Threads()[0], std::this_thread::get_id());

    first->Dispose();
    EXPECT_EQ(second->num_slots(), 2u) << "a borrowed signal proxy releases nothing";
    bare.dispatchOnDisconnected(nullptr);
    ui->Drain();
    EXPECT_EQ(values->Values().back(), "<null>");
}

// A director whose forceDisconnect holds the core's thread until the test lets it go.
struct Holding : IBluetoothService {
    Holding() : IBluetoothService(OverridesOf<Holding>()) {}
    void forceDisconnect(Completion) override {
        ++calls;
        entered.set_value();
        (void)release.wait_for(std::chrono::seconds(30));
        ended = true;
    }
    std::promise<void> entered;
    std::shared_future<void> release;
    std::atomic<int> calls{0};
    std::atomic<bool> ended{false};
};

TEST_F(Services, DisposeWaitsForASlotCallInFlightAndNoProgramCodeRunsAfterIt) {
    std::promise<void> release;
    auto service = IBluetoothService::Make<Holding>();
    service->release = release.get_future().share();
    auto entered = service->entered.get_future();
    // The core keeps a share of its own, as a session keeps its input context.
    void* share = core::ShareOf("IBluetoothService", service->CPtr());

    std::thread coreCall(
        [&] { FromCore<btrows::IBluetoothService_forceDisconnect>(share, nullptr); });
    ASSERT_EQ(entered.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    std::atomic<bool> disposed{false};
    std::atomic<bool> endedWhenDisposed{false};
    std::thread disposer([&] {
        service->Dispose();
        endedWhenDisposed = service->ended.load();
        disposed = true;
    });
    ASSERT_TRUE(core::WaitForSlotsConnectWaiting(share, std::chrono::seconds(10)));
    EXPECT_FALSE(disposed);
    release.set_value();
    disposer.join();
    coreCall.join();
    EXPECT_TRUE(endedWhenDisposed);

    // The core's own implementation now, and no override.
    FromCore<btrows::IBluetoothService_forceDisconnect>(share, nullptr);
    EXPECT_EQ(service->calls, 1);
    BluetoothPINVOKE::Call<btrows::IBluetoothService_connect>(share, nullptr, nullptr);
    EXPECT_THROW(BluetoothPINVOKE::ThrowPending(), plat::InvalidOperationException);
    BluetoothPINVOKE::Call<btrows::delete_IBluetoothService>(share);
}

TEST_F(Services, TheLastReferenceDroppedInsideASlotCallDisposesOnTheCoreThread) {
    auto service = IBluetoothService::Make<OnlyForce>();
    void* share = core::ShareOf("IBluetoothService", service->CPtr());
    const auto objectsBefore = core::Counts("IBluetoothService object").live;
    std::weak_ptr<IBluetoothService> weak = service;
    std::atomic<bool> released{false};
    // The program lets go while the core is about to call: the slot call holds the object.
    core::RunOnCoreThread([&] {
        service.reset();
        released = weak.expired();
        BluetoothPINVOKE::Call<btrows::IBluetoothService_forceDisconnect>(share, nullptr);
    });
    EXPECT_TRUE(released);
    EXPECT_EQ(core::Counts("IBluetoothService object").live, objectsBefore);
    BluetoothPINVOKE::Call<btrows::delete_IBluetoothService>(share);
    EXPECT_EQ(core::Counts("IBluetoothService object").live, objectsBefore - 1);
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
