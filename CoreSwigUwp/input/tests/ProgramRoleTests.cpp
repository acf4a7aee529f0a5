// The window state, the remote mouse information provider and the SDP controller: which slots
// a subclass connects, the core reaching the overrides (through the dispatching entries, on
// its own thread), a completion handed to an override, ownership on disposal, and the
// descriptor's size held to its array on both sides.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "CoreSwigUwp/input/IBluetoothSDPController.h"
#include "CoreSwigUwp/input/IRemoteMouseInfoProvider.h"
#include "CoreSwigUwp/input/IWindowState.h"
#include "InputTestSupport.h"
#include "plat/Exception.h"

namespace Brindlewave::Swig::testing {
namespace {

using input::IBluetoothSDPController;
using input::InputPINVOKE;
using input::IRemoteMouseInfoProvider;
using input::IWindowState;
namespace irows = ::corepwa::rows::input;

struct FocusedWindow : IWindowState {
    FocusedWindow() : IWindowState(OverridesOf<FocusedWindow>()) {}
    bool getFocued() override { return true; }
};

struct CompletesAtOnce : IRemoteMouseInfoProvider {
    CompletesAtOnce() : IRemoteMouseInfoProvider(OverridesOf<CompletesAtOnce>()) {}
    void start(Completion done) override {
        done(std::make_shared<common::error_code>());  // value 0
    }
};

struct RecordsDescriptor : IBluetoothSDPController {
    RecordsDescriptor() : IBluetoothSDPController(OverridesOf<RecordsDescriptor>()) {}
    std::int32_t addHIDDeviceRecord(const Text& serviceName, const Text&, const Text&,
                                    std::int16_t subclass, const Bytes& descData,
                                    std::int32_t descDataSize) override {
        names.push_back(serviceName.value_or("<null>"));
        received.push_back(descData);
        sizes.push_back(descDataSize);
        return subclass;
    }
    std::vector<std::string> names;
    std::vector<Bytes> received;
    std::vector<std::int32_t> sizes;
};

using ProgramRoles = InputTest;

TEST_F(ProgramRoles, AWindowStateOverridingGetFocuedOnlyConnectsSlotOneAndDeletesItsOwn) {
    const auto before = core::Counts("IWindowState").live;
    {
        const auto window = IWindowState::Make<FocusedWindow>();
        EXPECT_EQ(Connected(*window), std::vector<std::size_t>{1});
        EXPECT_EQ(core::Counts("IWindowState").live, before + 1);
        std::int32_t focused = 0;
        core::RunOnCoreThread(
            [&] { focused = InputPINVOKE::Call<irows::IWindowState_getFocued>(window->CPtr()); });
        EXPECT_NE(focused, 0);
        window->Dispose();
        EXPECT_EQ(core::Counts("IWindowState").live, before);
    }
    EXPECT_EQ(core::Counts("IWindowState").live, before);
}

TEST_F(ProgramRoles, AStartOverrideCompletingAtOnceCompletesTheCoresRequestDuringItsCall) {
    const auto provider = IRemoteMouseInfoProvider::Make<CompletesAtOnce>();
    EXPECT_EQ(Connected(*provider), std::vector<std::size_t>{0});
    auto answers = core::MakeRecorder("ErrorCodeCallback");
    std::size_t seenInsideCall = 0;
    core::RunOnCoreThread([&] {
        InputPINVOKE::Invoke<irows::IRemoteMouseInfoProvider_start>(provider->CPtr(),
                                                                    answers.functionObject);
        seenInsideCall = answers.log->Count();
    });
    EXPECT_EQ(seenInsideCall, 1u);
    EXPECT_EQ(answers.log->Calls()[0].values, std::vector<std::string>{"error_code(0)"});
    EXPECT_EQ(answers.log->Calls()[0].thread, core::CoreThreadId());
    // stop has no override, and the core has no implementation of its own.
    EXPECT_EQ(TypeOf(Thrown([&] { provider->stop(nullptr); })),
              "System.InvalidOperationException");
    CommonPINVOKE::Invoke<rows::delete_ErrorCodeCallback>(answers.functionObject);
}

TEST_F(ProgramRoles, ADisposedProviderLeavesTheObjectTheCoreStillShares) {
    IRemoteMouseInfoProvider provider;
    void* coreShare = core::ShareOf("IRemoteMouseInfoProvider", provider.CPtr());
    const auto live = core::Counts("IRemoteMouseInfoProvider object").live;
    const auto first = provider.onCursorMove();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->CPtr(), provider.onCursorMove()->CPtr());
    EXPECT_NE(first->CPtr(), provider.onCursorViewPortChanged()->CPtr());
    ASSERT_TRUE(provider.onLogicalDimensionsChanged());
    provider.Dispose();
    EXPECT_EQ(core::Counts("IRemoteMouseInfoProvider object").live, live);
    InputPINVOKE::Call<irows::delete_IRemoteMouseInfoProvider>(coreShare);
    EXPECT_EQ(core::Counts("IRemoteMouseInfoProvider object").live, live - 1);
}

TEST_F(ProgramRoles, TheDescriptorSizeIsHeldToItsArrayOnBothSides) {
    const auto controller = IBluetoothSDPController::Make<RecordsDescriptor>();
    EXPECT_EQ(Connected(*controller), std::vector<std::size_t>{2});
    const IBluetoothSDPController::Bytes descriptor{0x05, 0x01, 0x09};
    // The program's call: a size outside the array never reaches the core.
    const auto calls = core::CallCount("IBluetoothSDPController_addHIDDeviceRecord");
    for (const std::int32_t size : {-1, 4}) {
        const auto failure = Thrown([&] {
            (void)controller->IBluetoothSDPController::addHIDDeviceRecord(
                Text("hid"), Text("d"), Text("p"), 0, descriptor, size);
        });
        EXPECT_EQ(TypeOf(failure), "System.ArgumentOutOfRangeException") << size;
        EXPECT_EQ(As<plat::ArgumentException>(failure).ParamName(), "descDataSize") << size;
    }
    EXPECT_EQ(core::CallCount("IBluetoothSDPController_addHIDDeviceRecord"), calls);

    // Towards the override, exactly the count the core gives is copied (none when negative).
    core::RunOnCoreThread([&] {
        for (const std::int32_t size : {2, -5, 0}) {
            EXPECT_EQ(InputPINVOKE::Invoke<irows::IBluetoothSDPController_addHIDDeviceRecord>(
                          controller->CPtr(), "hid", nullptr, "p", std::int16_t{0x2540},
                          descriptor.data(), size),
                      0x2540);
        }
    });
    EXPECT_EQ(controller->received,
              (std::vector<IBluetoothSDPController::Bytes>{{0x05, 0x01}, {}, {}}));
    EXPECT_EQ(controller->sizes, (std::vector<std::int32_t>{2, -5, 0}));
    EXPECT_EQ(controller->names, (std::vector<std::string>{"hid", "hid", "hid"}));
    EXPECT_EQ(TypeOf(Thrown([&] { (void)controller->removeHIDDeviceRecord(); })),
              "System.InvalidOperationException");
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
