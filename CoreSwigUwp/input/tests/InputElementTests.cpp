// Input sources and targets: a subclass's overrides reach the core through the class's own
// connection row, the core's onFrame reaches the override with a new owning buffer proxy,
// and disposal releases both levels.

#include <gtest/gtest.h>

#include <vector>

#include "CoreSwigUwp/avstack_base/IMediaBuffer.h"
#include "CoreSwigUwp/avstack_base/AVStackBasePINVOKE.h"
#include "CoreSwigUwp/input/InputElements.h"
#include "InputTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

using avstack_base::IMediaBuffer;
using avstack_base::IMediaElement;
using input::IInputSource;
using input::IInputTarget;

struct FrameTarget : IInputTarget {
    FrameTarget() : IInputTarget(OverridesOf<FrameTarget>()) {}
    void onFrame(Buffer buffer) override {
        received.push_back(buffer ? buffer->CPtr() != nullptr : false);
    }
    std::vector<bool> received;
};

using InputElements = InputTest;

TEST_F(InputElements, AnOnFrameOnlyTargetConnectsSlotSixThroughItsOwnRow) {
    core::ScopedCallLog log;
    const auto target = IMediaElement::Make<FrameTarget>();
    const auto calls = log.Take();
    EXPECT_EQ(Connected(*target), std::vector<std::size_t>{6});
    EXPECT_NE(std::find(calls.begin(), calls.end(), "IInputTarget_director_connect"), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "IMediaElement_director_connect"), calls.end());

    IMediaBuffer buffer;
    core::RunOnCoreThread([&] {
        avstack_base::AVStackBasePINVOKE::Invoke<avstack_base::rows::IMediaElement_onFrame>(
            target->CPtr(), buffer.CPtr());
    });
    EXPECT_EQ(target->received, std::vector<bool>{true});
}

TEST_F(InputElements, ASourceHasTwoLevelsAndReleasesBoth) {
    const auto handles = core::Counts("IInputSource").live;
    {
        IInputSource source;
        EXPECT_NE(IInputSource::getCPtr(&source), nullptr);
        EXPECT_NE(source.CPtr(), IInputSource::getCPtr(&source));
        EXPECT_EQ(core::Counts("IInputSource").live, handles + 1);
        source.start();  // the core's own element
        EXPECT_EQ(core::MediaElementState(source.CPtr()).start, 1);
        source.Dispose();
        EXPECT_EQ(core::Counts("IInputSource").live, handles);
        EXPECT_EQ(source.CPtr(), nullptr);
    }
    EXPECT_EQ(IInputSource::getCPtr(nullptr), nullptr);
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
