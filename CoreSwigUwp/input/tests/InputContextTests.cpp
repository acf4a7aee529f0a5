// Input context directors: which slots a subclass connects, the core reaching each override
// (the three unlockSystemMouse forms apart), the Point and Rect lent to an override, signal
// reads, the base call from an override, and the default mouse speed.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "CoreSwigUwp/input/IInputContext.h"
#include "CoreSwigUwp/input/InputContextComposite.h"
#include "CallbackTestSupport.h"
#include "InputTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

using input::IInputContext;
using input::InputPINVOKE;
namespace irows = ::corepwa::rows::input;

struct MapsVKOnly : IInputContext {
    MapsVKOnly() : IInputContext(OverridesOf<MapsVKOnly>()) {}
    std::uint32_t mapVK(eVKCodes ctxVK) override { return 0x20 + static_cast<std::uint32_t>(ctxVK); }
    // Other parameter types: not an override of any slot.
    void unlockSystemMouse(std::uint32_t) {}
};

// Every operation overridden; records which slot the core reached and with what.
struct EverySlot : IInputContext {
    EverySlot() : IInputContext(OverridesOf<EverySlot>()) {}
    std::uint16_t convertVKCodeToUnicode(std::uint32_t vk) override {
        return Hit(0, static_cast<std::uint16_t>(vk + 1));
    }
    std::uint32_t mapVK(eVKCodes) override { return Hit(1, 1u); }
    std::uint32_t mapScan(eScanCodes) override { return Hit(2, 2u); }
    void lockSystemMouse() override { Hit(3, 0); }
    void unlockSystemMouse(std::int32_t x, std::int32_t y) override { args = {x, y}, Hit(4, 0); }
    void unlockSystemMouse(std::int32_t x) override { args = {x, 0}, Hit(5, 0); }
    void unlockSystemMouse() override { Hit(6, 0); }
    std::uint32_t getSystemMouseSpeed() override { return Hit(7, 14u); }
    bool screenToInputSurface(Point* point) override {
        point->x(point->x() - 100);
        point->y(point->y() - 50);
        point->Dispose();  // borrowed: leaves the core's point
        return Hit(8, true);
    }
    bool inputSurfaceToScreen(Point*) override { return Hit(9, false); }
    bool getInputSurfaceRectWithinScreen(Rect* rect) override {
        rect->left(1);
        rect->top(2);
        rect->right(3);
        rect->bottom(4);
        return Hit(10, true);
    }
    void setCaptureMouseExclusively() override { Hit(11, 0); }
    void releaseCaptureMouseExclusively() override { Hit(12, 0); }

    template <class R>
    R Hit(std::size_t slot, R result) {
        hits.push_back(slot);
        return result;
    }
    std::vector<std::size_t> hits;
    std::array<std::int32_t, 2> args{};
};

// Calls its base from the override, which the core has no implementation for.
struct CallsBase : IInputContext {
    CallsBase() : IInputContext(OverridesOf<CallsBase>()) {}
    void lockSystemMouse() override {
        ++calls;
        try {
            IInputContext::lockSystemMouse();
        } catch (const std::exception& failure) {
            baseFailure = TypeOf(std::current_exception());
        }
    }
    std::atomic<int> calls{0};
    std::string baseFailure;
};

using InputContexts = InputTest;

TEST_F(InputContexts, OnlyTheOperationsASubclassOverridesAreConnected) {
    const auto vkOnly = IInputContext::Make<MapsVKOnly>();
    EXPECT_EQ(Connected(*vkOnly), (std::vector<std::size_t>{1}));
    const auto every = IInputContext::Make<EverySlot>();
    EXPECT_EQ(Connected(*every).size(), 13u);
    const IInputContext plain;
    EXPECT_TRUE(Connected(plain).empty());
}

TEST_F(InputContexts, TheCoreReachesEachOverrideThroughItsOwnSlot) {
    const auto context = IInputContext::Make<EverySlot>();
    void* self = context->CPtr();
    core::RunOnCoreThread([&] {
        EXPECT_EQ(InputPINVOKE::Invoke<irows::IInputContext_convertVKCodeToUnicode>(self, 0x40u),
                  0x41);
        EXPECT_EQ(InputPINVOKE::Invoke<irows::IInputContext_mapVK>(self, 0), 1u);
        EXPECT_EQ(InputPINVOKE::Invoke<irows::IInputContext_mapScan>(self, 0), 2u);
        InputPINVOKE::Invoke<irows::IInputContext_lockSystemMouse>(self);
        InputPINVOKE::Invoke<irows::IInputContext_unlockSystemMouse__SWIG_0>(self, 3, 4);
        EXPECT_EQ(context->args, (std::array<std::int32_t, 2>{3, 4}));
        InputPINVOKE::Invoke<irows::IInputContext_unlockSystemMouse__SWIG_1>(self, 3);
        EXPECT_EQ(context->args, (std::array<std::int32_t, 2>{3, 0}));
        InputPINVOKE::Invoke<irows::IInputContext_unlockSystemMouse__SWIG_2>(self);
        EXPECT_EQ(InputPINVOKE::Invoke<irows::IInputContext_getSystemMouseSpeed>(self), 14u);
        EXPECT_EQ(InputPINVOKE::Invoke<irows::IInputContext_inputSurfaceToScreen>(self, nullptr),
                  0);
        InputPINVOKE::Invoke<irows::IInputContext_setCaptureMouseExclusively>(self);
        InputPINVOKE::Invoke<irows::IInputContext_releaseCaptureMouseExclusively>(self);
    });
    EXPECT_EQ(context->hits, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 12}));
}

TEST_F(InputContexts, WhatAnOverrideWritesIntoTheLentPointAndRectIsTheCoresToRead) {
    const auto context = IInputContext::Make<EverySlot>();
    IInputContext::Point point(300, 200);
    IInputContext::Rect rect;
    core::RunOnCoreThread([&] {
        EXPECT_NE(InputPINVOKE::Invoke<irows::IInputContext_screenToInputSurface>(
                      context->CPtr(), point.CPtr()),
                  0);
        EXPECT_NE(InputPINVOKE::Invoke<irows::IInputContext_getInputSurfaceRectWithinScreen>(
                      context->CPtr(), rect.CPtr()),
                  0);
    });
    EXPECT_EQ(point.x(), 200);
    EXPECT_EQ(point.y(), 150);
    EXPECT_EQ((std::array{rect.left(), rect.top(), rect.right(), rect.bottom()}),
              (std::array{1, 2, 3, 4}));
}

TEST_F(InputContexts, OperationsWithoutAnOverrideAndBaseCallsRaiseInvalidOperation) {
    const auto context = IInputContext::Make<CallsBase>();
    // The program's own call: its base call goes through the core back into the override
    // once, whose base call the core then refuses as a re-entry.
    context->lockSystemMouse();
    EXPECT_EQ(context->calls, 2);
    EXPECT_EQ(context->baseFailure, "System.InvalidOperationException");

    context->baseFailure.clear();
    core::RunOnCoreThread(
        [&] { InputPINVOKE::Call<irows::IInputContext_lockSystemMouse>(context->CPtr()); });
    EXPECT_EQ(context->calls, 3);
    EXPECT_EQ(context->baseFailure, "System.InvalidOperationException");
    EXPECT_EQ(TypeOf(Thrown([&] { (void)context->getSystemMouseSpeed(); })),
              "System.InvalidOperationException");
}

TEST_F(InputContexts, EachSignalReadIsANewBorrowingProxyOfOneSignal) {
    const IInputContext context;
    const auto first = context.onKeyDown();
    const auto second = context.onKeyDown();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->CPtr(), second->CPtr());
    EXPECT_NE(first->CPtr(), context.onKeyUp()->CPtr());
    first->Dispose();
    EXPECT_TRUE(second->empty());
    EXPECT_EQ(second->num_slots(), 0u);
    EXPECT_EQ(IInputContext::DEFAULT_MOUSE_SPEED(), 10);
}

TEST_F(InputContexts, ACompositeAnswersFromItsMainContextAndRaisesWhatItsMembersRaise) {
    input::InputContextComposite composite;
    EXPECT_EQ(TypeOf(Thrown([&] { (void)composite.getSystemMouseSpeed(); })),
              "System.InvalidOperationException");
    const auto main = IInputContext::Make<EverySlot>();
    const auto secondary = IInputContext::Make<MapsVKOnly>();
    composite.setMainInputContext(main.get());
    composite.addSecondaryContext(Text("pen"), secondary.get());
    EXPECT_EQ(composite.getSystemMouseSpeed(), 14u);
    composite.unlockSystemMouse(3);
    EXPECT_EQ(main->hits, (std::vector<std::size_t>{7, 5}));
    // The core's own calls through the base level reach the composite's answers too.
    core::RunOnCoreThread([&] {
        EXPECT_EQ(InputPINVOKE::Invoke<irows::IInputContext_getSystemMouseSpeed>(composite.CPtr()),
                  14u);
    });

    auto keys = std::make_shared<Arrivals<std::uint32_t>>();
    auto connection = composite.onKeyDown()->connect(
        [keys](std::uint32_t vk, std::uint32_t, std::int32_t) { keys->Add(vk); });
    main->onKeyDown()->call(0x41, 0x1E, 1);
    secondary->onKeyDown()->call(0x42, 0x30, 1);
    composite.removeSecondaryContext(Text("pen"));
    secondary->onKeyDown()->call(0x43, 0x2E, 1);
    core::RunOnCoreThread([] {});
    EXPECT_EQ(keys->Values(), (std::vector<std::uint32_t>{0x41, 0x42}));
    EXPECT_EQ(TypeOf(Thrown([&] { composite.removeSecondaryContext(std::nullopt); })),
              "System.ArgumentNullException");
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
