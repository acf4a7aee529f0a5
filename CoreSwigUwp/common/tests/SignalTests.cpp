// Signals: connecting program functions, emitting, counting and disconnecting slots, checked
// against the stand-in core's slots and, for the slot order, against boost::signals2.

#include <gtest/gtest.h>

#include <boost/signals2/signal.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CallbackTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

// A native signal of the core, made for the test and deleted at its end; `proxy` borrows it.
template <class S>
class TestSignal {
public:
    TestSignal() : address_(core::NewSignal(S::FamilyTag::name)), proxy(address_, false) {}
    ~TestSignal() {
        // The borrowing proxy lets go of the address first, so it never holds one whose signal is
        // already deleted. Disposing it deletes nothing, which is why the explicit delete follows.
        proxy.Dispose();
        CommonPINVOKE::Invoke<typename S::FamilyTag::DeleteSignal>(address_);
    }
    // A copy would hold the same address and delete the signal a second time.
    TestSignal(const TestSignal&) = delete;
    TestSignal& operator=(const TestSignal&) = delete;

private:
    // This must stay declared before proxy: members are initialised in order of declaration, and
    // proxy is built from this address.
    void* address_;

public:
    S proxy;
};

class Signals : public BridgeTest {
protected:
    // Handlers that go through the dispatcher wait in its queue until a test calls Drain, which
    // decides when they run and returns how many items it ran.
    ScopedMainDispatcher ui;
};

TEST_F(Signals, OneFunctionConnectedTwiceMakesTwoSlotsThatSurviveTheirDroppedConnections) {
    TestSignal<SignalIntCallback> signal;
    auto log = std::make_shared<HandlerLog>();
    // The same function object is connected twice, to show that slots aren't merged when their
    // functions are equal.
    const auto function = Recording<IntCallback>(log);
    EXPECT_TRUE(signal.proxy.empty());
    {
        auto first = signal.proxy.connect(function);
        auto second = signal.proxy.connect(function);
        EXPECT_NE(first.CPtr(), second.CPtr());
        EXPECT_TRUE(first.connected());
    }  // both connections dropped
    EXPECT_EQ(signal.proxy.num_slots(), 2u);
    EXPECT_FALSE(signal.proxy.empty());
    // The emission comes from another thread and queues one item for each slot, so the log fills
    // only during the Drain below.
    OnCoreThread<rows::SignalIntCallback_call>(signal.proxy.CPtr(), 4);
    EXPECT_EQ(ui->Drain(), 2u);
    EXPECT_EQ(log->Count(), 2u);
}

TEST_F(Signals, DisconnectingReleasesTheSlotsAndUnpinsTheirDirectors) {
    TestSignal<SignalIntCallback> signal;
    const auto before = core::Counts("IntCallbackImpl");
    auto kept = signal.proxy.connect([](std::int32_t) {});
    (void)signal.proxy.connect([](std::int32_t) {});
    (void)signal.proxy.connect(7, [](std::int32_t) {});
    // Two of the three connections were dropped at once, yet three directors are live: it is the
    // slot that keeps a director alive, not the connection object.
    EXPECT_EQ(core::Counts("IntCallbackImpl").live, before.live + 3) << "pinned by their slots";

    kept.disconnect();
    EXPECT_FALSE(kept.connected());
    EXPECT_EQ(signal.proxy.num_slots(), 2u);
    // Disconnecting frees the director straight away, although kept itself still exists.
    EXPECT_EQ(core::Counts("IntCallbackImpl").live, before.live + 2);

    signal.proxy.disconnect_all_slots();
    EXPECT_EQ(signal.proxy.num_slots(), 0u);
    EXPECT_TRUE(signal.proxy.empty());
    EXPECT_EQ(core::Counts("IntCallbackImpl").live, before.live);
}

TEST_F(Signals, ANullFunctionAddsNoSlotAndGivesAConnectionThatIsNotConnected) {
    TestSignal<SignalStringCallback> signal;
    auto none = signal.proxy.connect(nullptr);
    // There is a native connection object even though no slot was added, so a caller has to ask
    // connected() and can't go by the address.
    EXPECT_NE(none.CPtr(), nullptr);
    EXPECT_FALSE(none.connected());
    auto grouped = signal.proxy.connect(-3, nullptr);
    EXPECT_FALSE(grouped.connected());
    EXPECT_EQ(signal.proxy.num_slots(), 0u);
}

TEST_F(Signals, TheBoolResultIsTheLastSlotsAndFalseWithoutSlots) {
    TestSignal<SignalTwoUIntReturnBoolCallback> signal;
    // With no slots there is no last result to return, and the proxy gives false.
    EXPECT_FALSE(signal.proxy.call(1, 2));
    std::vector<std::uint32_t> seen;
    (void)signal.proxy.connect([&](std::uint32_t a, std::uint32_t) {
        seen.push_back(a);
        return true;
    });
    (void)signal.proxy.connect(-1, [&](std::uint32_t, std::uint32_t b) {
        seen.push_back(b);
        return false;
    });
    // The grouped slot notes b, which is 2, and returns false. The ungrouped one then notes a,
    // which is 1, and returns true, so the result is true and seen is {2, 1}. No Drain is needed,
    // because these slots run inside call.
    EXPECT_TRUE(signal.proxy.call(1, 2)) << "the grouped slot runs first, the ungrouped last";
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{2, 1}));
    // The slots refer to seen, which is destroyed before signal, so they are removed while it
    // still exists.
    signal.proxy.disconnect_all_slots();
}

TEST_F(Signals, OnlyTheConstReferenceSignalThrowsThePendingFailure) {
    TestSignal<SignalErrorCodeConstRefCallback> constRef;
    // The null argument makes the core raise a failure, and this proxy checks for one after the
    // call, so it is thrown here.
    const auto failure = Thrown([&] { constRef.proxy.call(nullptr); });
    EXPECT_EQ(TypeOf(failure), "System.ArgumentNullException");

    TestSignal<SignalErrorCodeCallback> owned;
    core::InjectFaults("SignalErrorCodeCallback_call", {{core::FaultKind::IO, "late", ""}});
    // This proxy doesn't check after the call, so the injected failure raises nothing here and
    // stays pending. The test then retrieves it, or the next checking call on this thread would
    // throw it.
    owned.proxy.call(nullptr);
    EXPECT_TRUE(CommonPINVOKE::SWIGPendingException::Pending());
    (void)CommonPINVOKE::SWIGPendingException::Retrieve();
}

TEST_F(Signals, EmptyReadsAnyNonZeroAsTrue) {
    TestSignal<SignalVoidCallback> signal;
    core::ScopedTrueValue two(2);
    // The core answers 2 for true here, so a proxy that compared with 1 would report slots in a
    // signal that has none.
    EXPECT_TRUE(signal.proxy.empty());
}

TEST_F(Signals, OurOwnSlotEmittedFromTheUiThreadRunsOnlyAfterCallReturns) {
    TestSignal<SignalTwoIntCallback> signal;
    std::vector<std::string> order;
    (void)signal.proxy.connect([&](std::int32_t, std::int32_t) { order.push_back("slot"); });
    // The block is queued and runs within Drain, so call is made while the dispatcher is busy. The
    // slot is queued behind the block instead of being run in the middle of it, and the same Drain
    // then reaches it.
    Threading::MainThreadDispatcher::InvokeAsync(
        [&] {
            signal.proxy.call(1, 2);
            order.push_back("call returned");
        },
        true);
    ui->Drain();
    EXPECT_EQ(order, (std::vector<std::string>{"call returned", "slot"}));
    signal.proxy.disconnect_all_slots();
}

TEST_F(Signals, ReleasingOneProxyOfASignalLeavesTheSignalAndItsSlots) {
    TestSignal<SignalIntCallback> signal;
    auto log = std::make_shared<HandlerLog>();
    (void)signal.proxy.connect(Recording<IntCallback>(log));
    {
        // A second borrowing proxy on the same address. Disposing it clears only its own address,
        // so the slot connected through the first proxy still runs.
        SignalIntCallback other(signal.proxy.CPtr(), false);
        other.Dispose();
        EXPECT_EQ(other.CPtr(), nullptr);
    }
    EXPECT_EQ(signal.proxy.num_slots(), 1u);
    signal.proxy.call(3);
    ui->Drain();
    EXPECT_EQ(log->Count(), 1u);
    signal.proxy.disconnect_all_slots();
}

// ---- the same script against the stand-in's signal and boost::signals2 --------------------
// Every step records the slot count; every emission the order in which the slots ran.
struct Step {
    // Connect and ConnectGrouped keep the connection under the slot's name for a later Disconnect.
    // ConnectDropped lets it go at once, so such a slot can't be named in a Disconnect step.
    enum Kind { Connect, ConnectGrouped, ConnectDropped, Disconnect, Emit } kind;
    std::string slot;        // connects: the slot's name; Disconnect: whose connection
    std::int32_t group = 0;  // ConnectGrouped
};

// The first emission runs group -1 (c), group 2 in order of connection (b, e), then the ungrouped
// slots (a, d): "cbead". After a and c are gone and f and g have joined, the second gives "fbedg".
const std::vector<Step> kScript = {
    {Step::Connect, "a"},
    {Step::ConnectGrouped, "b", 2},
    {Step::ConnectGrouped, "c", -1},
    {Step::ConnectDropped, "d"},
    {Step::ConnectGrouped, "e", 2},
    {Step::Emit, ""},
    {Step::Disconnect, "a"},
    {Step::ConnectGrouped, "f", -1},
    {Step::Connect, "g"},
    {Step::Disconnect, "c"},
    {Step::Emit, ""},
};

// The script knows neither signal: the five callables carry out its steps, so both sides go
// through identical steps and their event lists can be compared directly.
template <class Connect, class ConnectGrouped, class Disconnect, class Emit, class Count>
std::vector<std::string> RunScript(Connect connect, ConnectGrouped connectGrouped,
                                   Disconnect disconnect, Emit emit, Count count) {
    std::vector<std::string> events;
    for (const auto& step : kScript) {
        switch (step.kind) {
            case Step::Connect:
                connect(step.slot, true);
                break;
            case Step::ConnectDropped:
                connect(step.slot, false);
                break;
            case Step::ConnectGrouped:
                connectGrouped(step.group, step.slot);
                break;
            case Step::Disconnect:
                disconnect(step.slot);
                break;
            case Step::Emit:
                // An emission adds two events, its order and then the count below, while other
                // steps add one. The five connects fill indexes 0 to 4, which puts the first
                // emission at index 5.
                events.push_back("emit: " + emit());
                break;
        }
        events.push_back("slots: " + std::to_string(count()));
    }
    return events;
}

TEST_F(Signals, TheCoresSlotOrderAndCountsMatchBoostSignals2) {
    // boost::signals2: ungrouped slots at the back, grouped ones by ascending group; a
    // connection object that goes leaves its slot connected.
    boost::signals2::signal<void()> reference;
    std::string ran;
    std::map<std::string, boost::signals2::connection> referenceConnections;
    const auto expected = RunScript(
        [&](const std::string& name, bool keep) {
            // The name is captured by value, so the slot has its own copy, while ran is shared and
            // collects the order across slots.
            auto connection = reference.connect([&ran, name] { ran += name; });
            if (keep) {
                referenceConnections[name] = connection;
            }
        },
        [&](std::int32_t group, const std::string& name) {
            referenceConnections[name] = reference.connect(group, [&ran, name] { ran += name; });
        },
        [&](const std::string& name) { referenceConnections[name].disconnect(); },
        [&] {
            ran.clear();
            reference();
            return ran;
        },
        [&] { return reference.num_slots(); });

    TestSignal<SignalVoidCallback> signal;
    std::map<std::string, connection> connections;
    const auto actual = RunScript(
        [&](const std::string& name, bool keep) {
            // If the connection isn't kept, this proxy is destroyed at the end of the lambda, and
            // the slot must survive that just as it does in the reference.
            auto handle = signal.proxy.connect([&ran, name] { ran += name; });
            if (keep) {
                connections.emplace(name, std::move(handle));
            }
        },
        [&](std::int32_t group, const std::string& name) {
            connections.emplace(name, signal.proxy.connect(group, [&ran, name] { ran += name; }));
        },
        [&](const std::string& name) { connections.at(name).disconnect(); },
        [&] {
            // Both runs use the same string, so it is cleared before each emission to keep earlier
            // output out of the result.
            ran.clear();
            signal.proxy.call();
            // The reference runs its slots inside the emission, but here they are queued for the
            // UI thread. Without the Drain, ran would still be empty when it is returned.
            ui->Drain();
            return ran;
        },
        [&] { return signal.proxy.num_slots(); });

    EXPECT_EQ(actual, expected);
    // A fixed expectation guards against both sides agreeing on a wrong or empty order.
    EXPECT_EQ(expected[5], "emit: cbead");
    signal.proxy.disconnect_all_slots();
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
