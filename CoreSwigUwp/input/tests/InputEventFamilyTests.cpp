// The mouse and pointer families: values arrive unchanged, always posted to the UI thread
// after the core's call returned (also when that call ran on the UI thread), and a signal
// without slots reaches nothing.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CallbackTestSupport.h"
#include "CoreSwigUwp/input/Callbacks.h"
#include "InputTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

using input::InputPINVOKE;
using input::MouseEvent;
using input::PointerEvent;
using input::SignalMouseEvent;
using input::SignalPointerEvent;
using Button = input::InputContextEnums::eMouseButton;
using Pointer = input::InputContextEnums::ePointerType;

struct PointerValues {
    Pointer type;
    std::uint32_t id;
    std::int32_t x;
    std::int32_t y;
    bool primary;
    std::thread::id thread;
};

// A native signal of `family` that this test owns, with the proxy the core would hand out.
template <class S>
class OwnedSignal {
public:
    OwnedSignal() : address_(core::NewSignal(S::FamilyTag::name)), proxy(address_, false) {}
    ~OwnedSignal() {
        InputPINVOKE::Call<typename S::FamilyTag::DeleteSignal>(address_);
    }
    OwnedSignal(const OwnedSignal&) = delete;
    OwnedSignal& operator=(const OwnedSignal&) = delete;

private:
    void* address_;

public:
    S proxy;
};

class InputEventFamilies : public InputTest {
protected:
    ScopedMainDispatcher ui;
};

TEST_F(InputEventFamilies, APointerEventIsPostedWithItsValuesFromAnyThread) {
    OwnedSignal<SignalPointerEvent> signal;
    auto received = std::make_shared<std::vector<PointerValues>>();
    auto connection = signal.proxy.connect(
        [received](Pointer type, std::uint32_t id, std::int32_t x, std::int32_t y, bool primary) {
            received->push_back({type, id, x, y, primary, std::this_thread::get_id()});
        });
    // Raised from the core's thread, then from the UI thread itself: neither runs the
    // listener inside the raise.
    core::RunOnCoreThread(
        [&] { signal.proxy.call(Pointer::CONTEXT_POINTER_TYPE_TOUCH, 7, 10, 20, true); });
    EXPECT_TRUE(received->empty());
    EXPECT_EQ(ui->Drain(), 1u);
    bool raisedInsideDelivery = false;
    std::size_t seenDuringRaise = 0;
    Threading::MainThreadDispatcher::InvokeAsync(
        [&] {
            raisedInsideDelivery = true;
            signal.proxy.call(Pointer::CONTEXT_POINTER_TYPE_PEN, 8, -1, -2, false);
            seenDuringRaise = received->size();
        },
        true);
    ui->Drain();
    ASSERT_TRUE(raisedInsideDelivery);
    EXPECT_EQ(seenDuringRaise, 1u);
    ASSERT_EQ(received->size(), 2u);
    const auto& first = (*received)[0];
    EXPECT_EQ(first.type, Pointer::CONTEXT_POINTER_TYPE_TOUCH);
    EXPECT_EQ(first.id, 7u);
    EXPECT_EQ(first.x, 10);
    EXPECT_EQ(first.y, 20);
    EXPECT_TRUE(first.primary);
    EXPECT_EQ(first.thread, std::this_thread::get_id());
    const auto& second = (*received)[1];
    EXPECT_EQ(second.type, Pointer::CONTEXT_POINTER_TYPE_PEN);
    EXPECT_EQ(second.x, -1);
    EXPECT_FALSE(second.primary);
}

TEST_F(InputEventFamilies, AMouseSignalWithoutSlotsReachesNothing) {
    OwnedSignal<SignalMouseEvent> signal;
    auto calls = std::make_shared<int>(0);
    auto connection = signal.proxy.connect(
        2, [calls](Button, std::int32_t, std::int32_t) { ++*calls; });
    EXPECT_FALSE(signal.proxy.empty());
    EXPECT_EQ(signal.proxy.num_slots(), 1u);
    signal.proxy.call(Button::CONTEXT_MOUSE_BUTTON_MIDDLE, 1, 2);
    ui->Drain();
    EXPECT_EQ(*calls, 1);
    signal.proxy.disconnect_all_slots();
    EXPECT_TRUE(signal.proxy.empty());
    signal.proxy.call(Button::CONTEXT_MOUSE_BUTTON_LEFT, 3, 4);
    EXPECT_EQ(ui->Drain(), 0u);
    EXPECT_EQ(*calls, 1);
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
