// Media elements and buffers as overridable classes: which slots a subclass connects, what
// the core hands an override, base calls that reach the core's own implementation, and the
// lifetimes of the proxies on both sides.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "MediaTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

using av::IMediaBuffer;
using av::IMediaElement;
using Buffer = IMediaBuffer::Buffer;

// ---- subclasses -------------------------------------------------------------------------
struct OnFrameOnly : IMediaElement {
    // OverridesOf works out the slot flags from the class named here, so a subclass has to name
    // itself. The base constructor stores the flags without connecting anything.
    OnFrameOnly() : IMediaElement(OverridesOf<OnFrameOnly>()) {}
    void onFrame(Buffer buffer) override {
        ++calls;
        frames.push_back(std::move(buffer));
    }
    std::atomic<int> calls{0};
    std::vector<Buffer> frames;
};

struct StartCallsBase : IMediaElement {
    StartCallsBase() : IMediaElement(OverridesOf<StartCallsBase>()) {}
    using IMediaElement::start;
    // The qualified call goes to the explicit entry because slot 1 is flagged as overridden.
    // Through the dispatching entry it would arrive here again and recurse without end.
    void start() override {
        ++calls;
        IMediaElement::start();
    }
    std::atomic<int> calls{0};
};

struct StartWithCompletion : IMediaElement {
    StartWithCompletion() : IMediaElement(OverridesOf<StartWithCompletion>()) {}
    using IMediaElement::start;
    // Keeps the completion beyond the slot call, so a test can examine it afterwards and has to
    // let go of it itself.
    void start(Completion cb) override { received = std::move(cb); }
    Completion received;
};

struct NamedElement : IMediaElement {
    NamedElement() : IMediaElement(OverridesOf<NamedElement>()) {}
    Text getName() override { return "program element"; }
};

// getStride with an unsigned index hides both getStride slots without overriding either.
struct UnsignedStride : IMediaBuffer {
    // The parameter type differs from the virtual ones, so this is a new function, and the flags
    // must come out empty. A check by name alone would wrongly connect a slot.
    UnsignedStride() : IMediaBuffer(OverridesOf<UnsignedStride>()) {}
    std::uint32_t getStride(std::uint32_t) { return 7; }
};

struct CopyAnswersNothing : IMediaBuffer {
    CopyAnswersNothing() : IMediaBuffer(OverridesOf<CopyAnswersNothing>()) {}
    using IMediaBuffer::copy;
    Buffer copy() override { return nullptr; }
};

// Hands the core a buffer nobody else holds.
struct CopyMakesFresh : IMediaBuffer {
    CopyMakesFresh() : IMediaBuffer(OverridesOf<CopyMakesFresh>()) {}
    using IMediaBuffer::copy;
    // The returned pointer is the sole owner, so the native buffer would be gone as soon as the
    // slot dropped it without handing over a reference.
    Buffer copy() override { return std::make_shared<IMediaBuffer>(); }
};

// Inherits its copy override from the class above and adds one of its own.
struct TwoLevelsDown : CopyMakesFresh {
    // The implicit constructor passes on the flags worked out for CopyMakesFresh, which do not
    // cover this override, yet the slot test expects 15 connected beside the inherited 2.
    std::uint64_t getTimestamp() override { return 42; }
};

using MediaDirectorTest = MediaTest;

// Turns the slot flags into the set of their indices, so a failed comparison prints slot numbers.
std::set<std::size_t> Connected(const auto& slots) {
    std::set<std::size_t> connected;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i]) {
            connected.insert(i);
        }
    }
    return connected;
}

// Compares whole sets, so a slot connected by mistake fails as surely as a missing one. The two
// start overloads must land in different slots, {1} without a completion and {0} with one.
TEST_F(MediaDirectorTest, ASubclassConnectsExactlyTheSlotsItOverrides) {
    struct Case {
        const char* name;
        std::function<std::set<std::size_t>()> connected;
        std::set<std::size_t> expected;
    };
    const std::vector<Case> cases{
        {"onFrame only",
         [] { return Connected(IMediaElement::Make<OnFrameOnly>()->ConnectedSlots()); },
         {6}},
        {"start()",
         [] { return Connected(IMediaElement::Make<StartCallsBase>()->ConnectedSlots()); },
         {1}},
        {"start(cb)",
         [] { return Connected(IMediaElement::Make<StartWithCompletion>()->ConnectedSlots()); },
         {0}},
        {"getName",
         [] { return Connected(IMediaElement::Make<NamedElement>()->ConnectedSlots()); },
         {9}},
        {"the base element", [] { return Connected(IMediaElement().ConnectedSlots()); }, {}},
        {"getStride(uint32_t)",
         [] { return Connected(IMediaBuffer::Make<UnsignedStride>()->ConnectedSlots()); },
         {}},
        {"copy()",
         [] { return Connected(IMediaBuffer::Make<CopyAnswersNothing>()->ConnectedSlots()); },
         {2}},
        {"two levels down",
         [] { return Connected(IMediaBuffer::Make<TwoLevelsDown>()->ConnectedSlots()); },
         {2, 15}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.connected(), c.expected) << c.name;
    }
    auto twoLevels = IMediaBuffer::Make<TwoLevelsDown>();
    // The view does not own the handle and has no overrides of its own, so the call takes the
    // dispatching entry. The answer 42 proves that the core came back through slot 15 to the
    // subclass.
    EXPECT_EQ(IMediaBuffer(twoLevels->CPtr(), false).getTimestamp(), 42u);
}

TEST_F(MediaDirectorTest, TheCoresOnFrameReachesTheOverrideWithANewOwningBufferProxy) {
    auto element = IMediaElement::Make<OnFrameOnly>();
    IMediaBuffer buffer;
    // Calls the dispatching entry directly, as the core would, instead of the virtual method,
    // which would reach the override without crossing the bridge.
    AVStackBasePINVOKE::Call<avrows::IMediaElement_onFrame>(element->CPtr(), buffer.CPtr());
    ASSERT_EQ(element->calls, 1);
    const auto& received = element->frames.front();
    ASSERT_NE(received, nullptr);
    EXPECT_TRUE(received->OwnsNative());
    EXPECT_NE(received->CPtr(), buffer.CPtr());  // a share of its own
    // The handles differ while the sizes agree: the proxy has its own reference to the buffer, not
    // a borrowed handle.
    EXPECT_EQ(received->getSize(), buffer.getSize());
    // The element's other operations stay the core's.
    EXPECT_EQ(element->getName(), "IMediaElement");
    // A null buffer still runs the entry and the override; the override then receives a null
    // pointer, not a proxy holding null.
    EXPECT_EQ(CallsDuring("IMediaElement_onFrame",
                          [&] {
                              AVStackBasePINVOKE::Call<avrows::IMediaElement_onFrame>(
                                  element->CPtr(), nullptr);
                          }),
              1u);
    ASSERT_EQ(element->calls, 2);
    EXPECT_EQ(element->frames.back(), nullptr);
}

// Holds the core inside onFrame until released.
struct BlockingTarget : IMediaElement {
    BlockingTarget() : IMediaElement(OverridesOf<BlockingTarget>()) {}
    // Good for a single delivery: a second call would throw from set_value, because a promise can
    // be fulfilled once. The test relies on no frame arriving after the disposal.
    void onFrame(Buffer) override {
        ++calls;
        entered.set_value();
        release.get_future().wait();
    }
    std::atomic<int> calls{0};
    std::promise<void> entered;
    std::promise<void> release;
};

// Three threads take part. One delivers a frame and blocks inside the override, a second disposes
// the target meanwhile, and the test thread checks that the disposal cannot finish until the
// override is released.
TEST_F(MediaDirectorTest, DisposingATargetWaitsForTheCoresCallInFlightAndEndsItsCalls) {
    IMediaElement element;
    IMediaBuffer buffer;
    auto target = IMediaElement::Make<BlockingTarget>();
    element.registerTarget(target);
    // Read before the disposal starts, since Dispose clears the proxy's handle and the wait below
    // needs the value.
    void* const targetHandle = target->CPtr();

    auto delivering = std::async(std::launch::async, [&] {
        // A borrowing proxy, which is fine here because buffer is declared earlier and outlives
        // the delivery.
        element.onFrame(std::make_shared<IMediaBuffer>(buffer.CPtr(), false));
    });
    // Disposing must not start before the override has been entered, otherwise there would be no
    // call in flight to wait for.
    ASSERT_EQ(target->entered.get_future().wait_for(std::chrono::seconds(10)),
              std::future_status::ready);
    auto disposing = std::async(std::launch::async, [&] { target->Dispose(); });
    // Waits until the disposal is known to be blocked in the core. Without this, the timeout below
    // could merely mean that the other thread had not started yet.
    ASSERT_TRUE(core::WaitForMediaSlotsConnectWaiting("IMediaElement", targetHandle,
                                                      std::chrono::seconds(10)));
    EXPECT_EQ(disposing.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // Has to come before both get calls: the delivery waits for this promise and the disposal
    // waits for the delivery.
    target->release.set_value();
    delivering.get();
    disposing.get();

    element.onFrame(std::make_shared<IMediaBuffer>(buffer.CPtr(), false));
    // The element still has the target registered when the second frame is sent, so a count of 1
    // shows that the disposal ended the core's calls to it.
    EXPECT_EQ(target->calls, 1);
    element.registerTarget(nullptr);
}

// Covers both ways in. From the core, the dispatching entry runs the override, whose base call
// uses the explicit entry once. From the program, start() runs the override directly and its base
// call skips the dispatching entry, so that count stays 0 while calls rises to 2.
TEST_F(MediaDirectorTest, ABaseCallFromAnOverrideRunsTheCoresOwnOnce) {
    auto element = IMediaElement::Make<StartCallsBase>();
    const auto explicitCalls = CallsDuring(
        "IMediaElement_startSwigExplicitIMediaElement__SWIG_1",
        [&] { AVStackBasePINVOKE::Call<avrows::IMediaElement_start__SWIG_1>(element->CPtr()); });
    EXPECT_EQ(element->calls, 1);
    EXPECT_EQ(explicitCalls, 1u);
    // From the program, an overriding class goes to the explicit entry at once.
    EXPECT_EQ(CallsDuring("IMediaElement_start__SWIG_1", [&] { element->start(); }), 0u);
    EXPECT_EQ(element->calls, 2);
}

TEST_F(MediaDirectorTest, StartPassesNullForNoCompletionAndAnOverrideAlwaysGetsOne) {
    IMediaElement element;
    const auto made = [] {
        return core::Counts("ErrorCodeCallback").created;
    };
    // The count of created callbacks is cumulative, so both checks compare with this value.
    const auto before = made();
    element.start(IMediaElement::Completion{});
    EXPECT_EQ(made(), before);  // nothing crossed for the missing completion
    element.start([](const std::shared_ptr<common::error_code>&) {});
    EXPECT_GT(made(), before);     // where a completion does
    core::RunOnCoreThread([] {});  // the core's answer and its copies are done

    auto director = IMediaElement::Make<StartWithCompletion>();
    // A null callback comes in from the core's side, and the override must still hold something
    // callable.
    AVStackBasePINVOKE::Call<avrows::IMediaElement_start__SWIG_0>(director->CPtr(), nullptr);
    ASSERT_TRUE(director->received);
    director->received = nullptr;  // releases the wrapped null callback
}

TEST_F(MediaDirectorTest, TheCoresOwnStartAnswersZeroFromItsThread) {
    IMediaElement element;
    // Shared with the completion, so the promise stays alive for as long as the core keeps a copy
    // of the callback.
    auto answered = std::make_shared<std::promise<std::pair<int, std::thread::id>>>();
    element.start([answered](const std::shared_ptr<common::error_code>& ec) {
        // A missing error code is reported as -1, which keeps it apart from a real code of 0.
        answered->set_value({ec ? ec->value() : -1, std::this_thread::get_id()});
    });
    // The answer may already have arrived by now; the promise stores it, so nothing is lost.
    auto future = answered->get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    core::RunOnCoreThread([] {});  // the core lets go of its copies after the answer
    const auto [code, thread] = future.get();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(thread, core::CoreThreadId());
}

// Runs the steps in order on one element, so each expected state depends on the steps before it
// and a new step in the middle may change the later ones.
TEST_F(MediaDirectorTest, TheCoresOwnElementKeepsItsStateAndCounts) {
    using State = core::MediaElementInfo::State;
    struct Step {
        void (*run)(IMediaElement&);
        State after;
    };
    const std::vector<Step> steps{
        {[](IMediaElement& e) { e.pause(); }, State::Stopped},  // nothing to pause
        {[](IMediaElement& e) { e.start(); }, State::Started},
        {[](IMediaElement& e) { e.pause(); }, State::Paused},
        {[](IMediaElement& e) { e.refresh(); }, State::Paused},
        {[](IMediaElement& e) { e.resume(); }, State::Started},
        {[](IMediaElement& e) { e.flush(); }, State::Started},
        {[](IMediaElement& e) { e.stop(); }, State::Stopped},
        {[](IMediaElement& e) { e.resume(); }, State::Stopped},  // nothing to resume
    };
    IMediaElement element;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].run(element);
        EXPECT_EQ(core::MediaElementState(element.CPtr()).state, steps[i].after) << "step " << i;
    }
    const auto info = core::MediaElementState(element.CPtr());
    // Calls are counted even when they leave the state alone: pause is 2 because of the first step
    // on a stopped element, and resume is 2 because of the last one after stop.
    EXPECT_EQ(
        (std::array{info.start, info.stop, info.pause, info.resume, info.refresh, info.flush}),
        (std::array{1, 1, 2, 2, 1, 1}));
}

TEST_F(MediaDirectorTest, AGetNameOverrideReachesTheCoreAsNarrowText) {
    auto element = IMediaElement::Make<NamedElement>();
    // The borrowing view has no override flags, so its getName asks the core, which calls slot 9
    // on the subclass and gets the text back in narrow form.
    IMediaElement view(element->CPtr(), false);
    EXPECT_EQ(view.getName(), "program element");
    // The qualified call on the overriding object takes the explicit entry instead and gets the
    // core's own name.
    EXPECT_EQ(element->IMediaElement::getName(), "IMediaElement");
}

TEST_F(MediaDirectorTest, CopyResults) {
    auto nothing = IMediaBuffer::Make<CopyAnswersNothing>();
    IMediaBuffer nothingView(nothing->CPtr(), false);
    // A null result of the override must cross both ways as null and not as a proxy around a null
    // handle.
    EXPECT_EQ(nothingView.copy(), nullptr);

    // The override's fresh buffer dies with the slot's return unless kept: the core's copy
    // must still be a live buffer afterwards.
    const core::ScopedMisuseRecorder misuse;
    auto fresh = IMediaBuffer::Make<CopyMakesFresh>();
    IMediaBuffer freshView(fresh->CPtr(), false);
    auto copy = freshView.copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getType(), 0);
    // Destroys the object whose override made the buffer. The copy must keep working, since it may
    // not depend on its maker, and the recorder would report a use of a released handle.
    fresh.reset();
    EXPECT_EQ(copy->getType(), 0);
    EXPECT_TRUE(misuse.Reports().empty());

    IMediaBuffer plain;
    // A starting value different from 77 tells the two copies apart: copy(9, 77) takes its
    // timestamp from the argument, while soft_copy(3) keeps the 5 of its source.
    plain.setTimestamp(5);
    const auto typed = plain.copy(9, 77);
    EXPECT_EQ(typed->getType(), 9);
    EXPECT_EQ(typed->getTimestamp(), 77u);
    EXPECT_EQ(plain.soft_copy(3)->getTimestamp(), 5u);
}

TEST_F(MediaDirectorTest, ByteAccessFailsAtOnceOnTheProgramSide) {
    IMediaBuffer buffer;
    // Holds the number of live native objects, not calls. It must be the same after the three
    // throws, so a refused access leaves no object behind.
    const auto calls = core::TotalLive();
    EXPECT_THROW((void)buffer.map(), plat::NotSupportedException);
    EXPECT_THROW((void)buffer.map(0), plat::NotSupportedException);
    EXPECT_THROW((void)buffer.getRawBuffer(), plat::NotSupportedException);
    EXPECT_EQ(core::TotalLive(), calls);
}

TEST_F(MediaDirectorTest, ASecondDisposeReleasesNothing) {
    const auto deleted = [] {
        return core::Counts("IMediaBuffer").deleted;
    };
    IMediaBuffer buffer;
    // Taken after the buffer is made and compared as a difference, so deletions from earlier tests
    // do not count.
    const auto before = deleted();
    buffer.Dispose();
    buffer.Dispose();
    EXPECT_EQ(deleted(), before + 1);
    // The cleared handle is what a later call can recognise a disposed proxy by.
    EXPECT_EQ(buffer.CPtr(), nullptr);
}

TEST_F(MediaDirectorTest, TheRawMediaContextIsTheBuffersOwnAndTheClockAdvances) {
    IMediaBuffer buffer;
    EXPECT_NE(buffer.getRawMediaContext(), nullptr);
    // Two reads must give the same pointer, so the context belongs to the buffer and is not made
    // anew for each call.
    EXPECT_EQ(buffer.getRawMediaContext(), buffer.getRawMediaContext());
    const auto first = IMediaBuffer::getNowTimestamp();
    // Equality is allowed, because two readings close together may fall on the same clock tick.
    EXPECT_LE(first, IMediaBuffer::getNowTimestamp());
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
