// The input module's media buffers: the constructor forms, the two shares a proxy holds,
// overrides tested against the buffer class or IMediaBuffer, copies as plain media buffers,
// the event records, and a buffer travelling from a core element to a program target.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "CoreSwigUwp/avstack_base/IMediaElement.h"
#include "CoreSwigUwp/input/IInputMediaBufferKeyboard.h"
#include "CoreSwigUwp/input/IInputMediaBufferMouse.h"
#include "CoreSwigUwp/input/IInputMediaBufferTouch.h"

namespace Brindlewave::Swig::testing {
namespace {

namespace av = ::Brindlewave::Swig::avstack_base;
using av::IMediaBuffer;
using av::IMediaElement;
using input::IInputMediaBufferKeyboard;
using input::IInputMediaBufferMouse;
using input::IInputMediaBufferTouch;
using input::InputPINVOKE;

class InputBufferTest : public BridgeTest {
protected:
    void SetUp() override {
        InputPINVOKE::EnsureRegistered();
        av::AVStackBasePINVOKE::EnsureRegistered();
        BridgeTest::SetUp();
    }
    void TearDown() override {
        (void)InputPINVOKE::SWIGPendingException::Retrieve();
        (void)av::AVStackBasePINVOKE::SWIGPendingException::Retrieve();
        BridgeTest::TearDown();
    }
};

struct StampedTouch : IInputMediaBufferTouch {
    StampedTouch() : IInputMediaBufferTouch(OverridesOf<StampedTouch>(), 1, 10, 20, 2) {}
    std::uint64_t getTimestamp() override {
        ++calls;
        return IInputMediaBufferTouch::getTimestamp() + 1;
    }
    std::atomic<int> calls{0};
};

struct WideMouse : IInputMediaBufferMouse {
    WideMouse() : IInputMediaBufferMouse(OverridesOf<WideMouse>(), 1, 2, 0) {}
    std::uint32_t getWidth() override { return 640; }
};

struct FrameTarget : IMediaElement {
    FrameTarget() : IMediaElement(OverridesOf<FrameTarget>()) {}
    void onFrame(Buffer buffer) override {
        types.push_back(buffer->getType());
        sizes.push_back(buffer->getSize());
    }
    std::vector<int> types;
    std::vector<std::uint32_t> sizes;
};

TEST_F(InputBufferTest, EachConstructorFormReachesItsOwnEntry) {
    struct Case {
        const char* entry;
        std::function<std::shared_ptr<IMediaBuffer>()> make;
        int type;
        std::uint32_t size;
    };
    const std::vector<Case> cases{
        {"new_IInputMediaBufferKeyboard__SWIG_0",
         [] { return std::make_shared<IInputMediaBufferKeyboard>(65, 0, 7, true); }, 9, 6},
        {"new_IInputMediaBufferKeyboard__SWIG_1",
         [] { return std::make_shared<IInputMediaBufferKeyboard>(65, 1, 7); }, 9, 6},
        {"new_IInputMediaBufferKeyboard__SWIG_2",
         [] { return std::make_shared<IInputMediaBufferKeyboard>(65, 1); }, 9, 6},
        {"new_IInputMediaBufferMouse__SWIG_0",
         [] { return std::make_shared<IInputMediaBufferMouse>(10, 20, 2, true, 5, 100, 200); }, 10,
         17},
        {"new_IInputMediaBufferMouse__SWIG_3",
         [] { return std::make_shared<IInputMediaBufferMouse>(10, 20, 2, false); }, 10, 17},
        {"new_IInputMediaBufferMouse__SWIG_4",
         [] { return std::make_shared<IInputMediaBufferMouse>(10, 20, 2); }, 10, 17},
        {"new_IInputMediaBufferTouch__SWIG_0",
         [] { return std::make_shared<IInputMediaBufferTouch>(1, 10, 20, 2, false, 9); }, 28, 10},
        {"new_IInputMediaBufferTouch__SWIG_2",
         [] { return std::make_shared<IInputMediaBufferTouch>(1, 10, 20, 2); }, 28, 10},
    };
    for (const auto& c : cases) {
        const auto before = core::CallCount(c.entry);
        const auto buffer = c.make();
        EXPECT_EQ(core::CallCount(c.entry), before + 1) << c.entry;
        EXPECT_EQ(buffer->getType(), c.type) << c.entry;
        EXPECT_EQ(buffer->getSize(), c.size) << c.entry;
    }
    EXPECT_EQ(IInputMediaBufferMouse(10, 20, 2, false, 1234).getTimestamp(), 1234u);
}

TEST_F(InputBufferTest, AProxyHoldsTwoSharesAndReleasesWhatItOwns) {
    const auto live = [](const char* level) {
        return core::Counts(level).live;
    };
    const auto mice = live("IInputMediaBufferMouse");
    const auto media = live("IMediaBuffer");
    auto owner = std::make_unique<IInputMediaBufferMouse>(1, 2, 0);
    EXPECT_EQ(live("IInputMediaBufferMouse"), mice + 1);
    EXPECT_EQ(live("IMediaBuffer"), media + 1);
    {
        // Not owning its handle: still owns the base share its upcast made, and only that.
        IInputMediaBufferMouse view(owner->OwnCPtr(), false);
        EXPECT_EQ(live("IMediaBuffer"), media + 2);
        EXPECT_EQ(IInputMediaBufferMouse::getCPtr(&view), owner->OwnCPtr());
    }
    EXPECT_EQ(live("IInputMediaBufferMouse"), mice + 1);
    EXPECT_EQ(live("IMediaBuffer"), media + 1);
    owner->Dispose();
    owner->Dispose();
    EXPECT_EQ(live("IInputMediaBufferMouse"), mice);
    EXPECT_EQ(live("IMediaBuffer"), media);
    EXPECT_EQ(owner->OwnCPtr(), nullptr);
    EXPECT_EQ(owner->CPtr(), nullptr);
}

TEST_F(InputBufferTest, DeclaredOperationsAreTheClasssOwnAndInheritedOnesIMediaBuffers) {
    core::ScopedCallLog log;
    auto touch = IMediaBuffer::Make<StampedTouch>();
    auto calls = log.Take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "IInputMediaBufferTouch_director_connect"),
              calls.end());
    EXPECT_EQ(touch->ConnectedSlots(),
              (IMediaBuffer::Overrides{false, false, false, false, false, false, false, false,
                                       false, false, false, false, false, false, false, true}));

    // The core's dispatching call reaches the override, whose base call is explicit.
    const auto stamp =
        InputPINVOKE::Call<::corepwa::rows::input::IInputMediaBufferTouch_getTimestamp>(
            touch->OwnCPtr());
    EXPECT_EQ(touch->calls, 1);
    calls = log.Take();
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "IInputMediaBufferTouch_getTimestamp",
                         "IInputMediaBufferTouch_getTimestampSwigExplicitIInputMediaBufferTouch"}));
    EXPECT_EQ(stamp, touch->IInputMediaBufferTouch::getTimestamp() + 1);

    (void)log.Take();
    EXPECT_EQ(touch->getWidth(), 0u);
    touch->setTimestamp(3);
    EXPECT_EQ(log.Take(),
              (std::vector<std::string>{"IMediaBuffer_getWidth", "IMediaBuffer_setTimestamp"}));

    // An inherited operation is overridden against IMediaBuffer.
    auto mouse = IMediaBuffer::Make<WideMouse>();
    EXPECT_TRUE(mouse->ConnectedSlots()[10]);
    IMediaBuffer view(
        InputPINVOKE::Call<::corepwa::rows::input::IInputMediaBufferMouse_SWIGSmartPtrUpcast>(
            mouse->OwnCPtr()),
        true);
    EXPECT_EQ(view.getWidth(), 640u);
}

TEST_F(InputBufferTest, ACopyIsAPlainMediaBufferOfTheCopysType) {
    IInputMediaBufferTouch touch(1, 10, 20, 2);
    const auto copy = touch.copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(dynamic_cast<IInputMediaBufferTouch*>(copy.get()), nullptr);
    EXPECT_EQ(copy->getType(), 28);
    EXPECT_EQ(copy->getSize(), 10u);
    EXPECT_EQ(touch.soft_copy(12, 99)->getType(), 12);
    EXPECT_THROW((void)touch.map(), plat::NotSupportedException);
    EXPECT_THROW((void)touch.getRawBuffer(), plat::NotSupportedException);
}

TEST_F(InputBufferTest, EventRecordsReadAndWriteThroughTheCore) {
    IInputMediaBufferTouch::EventData touch;
    touch.type(static_cast<std::uint8_t>(IInputMediaBufferTouch::TouchEventType::TYPE_TOUCH_DOWN));
    touch.x(300);
    EXPECT_EQ(touch.type(), 2);
    EXPECT_EQ(touch.x(), 300u);
    IInputMediaBufferKeyboard::EventData key;
    key.extra(0xDEADBEEF);
    EXPECT_EQ(key.extra(), 0xDEADBEEFu);
    IInputMediaBufferMouse::EventData mouse;
    mouse.maxY(65535);
    EXPECT_EQ(mouse.maxY(), 65535u);
    EXPECT_EQ(static_cast<int>(IInputMediaBufferMouse::MouseEventType::TYPE_LEFT_MOUSE_UP), 1);
}

TEST_F(InputBufferTest, ACoreElementHandsFramesToAProgramTargetUntilItIsDisposed) {
    IMediaElement element;
    auto target = IMediaElement::Make<FrameTarget>();
    element.registerTarget(target);
    auto key = std::make_shared<IInputMediaBufferKeyboard>(65, 0);
    element.onFrame(key);
    ASSERT_EQ(target->types, std::vector<int>{9});
    EXPECT_EQ(target->sizes, std::vector<std::uint32_t>{6});

    // The core still holds the target's share; no program code runs once it is disposed.
    target->Dispose();
    const auto calls = core::CallCount("IMediaElement_onFrame");
    element.onFrame(key);
    EXPECT_EQ(core::CallCount("IMediaElement_onFrame"), calls + 1);
    EXPECT_EQ(target->types.size(), 1u);
    element.registerTarget(nullptr);  // lets the core's share of the target go
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
