// The HID events packer (its constructor forms, its own entries and the core's packing into
// HID report buffers) and the descriptor map (keys, fresh value proxies, pairs compared by
// the core buffer behind them, enumeration).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CoreSwigUwp/avstack_base/AVStackBasePINVOKE.h"
#include "CoreSwigUwp/avstack_base/IMediaBuffer.h"
#include "CoreSwigUwp/input/HIDDescriptorsMap.h"
#include "CoreSwigUwp/input/HIDEventsPacker.h"
#include "CoreSwigUwp/input/IInputMediaBufferKeyboard.h"
#include "CoreSwigUwp/input/IInputMediaBufferMouse.h"
#include "CoreSwigUwp/input/IInputMediaBufferTouch.h"
#include "CoreSwigUwp/input/InputElements.h"
#include "InputTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

using avstack_base::IMediaBuffer;
using avstack_base::IMediaElement;
using input::HIDDescriptorsMap;
using input::HIDEventsPacker;
using input::IInputTarget;
using input::InputFormat;
using DeviceType = InputFormat::DeviceType;
using Bytes = std::vector<std::uint8_t>;

bool Called(const std::vector<std::string>& calls, const std::string& name) {
    return std::find(calls.begin(), calls.end(), name) != calls.end();
}
long CountOf(const std::vector<std::string>& calls, const std::string& name) {
    return std::count(calls.begin(), calls.end(), name);
}

// Records the type and bytes of every frame the core hands it.
struct ReportTarget : IInputTarget {
    ReportTarget() : IInputTarget(OverridesOf<ReportTarget>()) {}
    void onFrame(Buffer buffer) override {
        types.push_back(buffer->getType());
        reports.push_back(core::MediaBufferBytes(buffer->CPtr()));
    }
    std::vector<std::uint8_t> types;
    std::vector<Bytes> reports;
};

struct CountingPacker : HIDEventsPacker {
    CountingPacker(const common::KVStore* context, const InputFormat* fmt)
        : HIDEventsPacker(OverridesOf<CountingPacker>(), context, fmt) {}
    void onFrame(Buffer buffer) override {
        ++frames;
        HIDEventsPacker::onFrame(std::move(buffer));
    }
    void pause() override { HIDEventsPacker::pause(); }
    int frames = 0;
};

class Packers : public InputTest {
protected:
    const InputFormat everything_{InputFormat::MouseType::MOUSE_TYPE_DRAW_SINK,
                                  InputFormat::KeyboardType::KEYBOARD_TYPE_DRAW_SOURCE,
                                  InputFormat::TouchType::TOUCH_TYPE_SINGLE_TOUCH};
    common::KVStore context_;
};

TEST_F(Packers, TheConstructorFormsReachTheirEntriesAndANullFormatConnectsNothing) {
    {
        core::ScopedCallLog log;
        const HIDEventsPacker packer(&context_, &everything_);
        const HIDEventsPacker prepending(&context_, &everything_, true);
        const auto calls = log.Take();
        EXPECT_TRUE(Called(calls, "new_HIDEventsPacker__SWIG_1"));
        EXPECT_EQ(CountOf(calls, "new_HIDEventsPacker__SWIG_0"), 1);
        EXPECT_NE(HIDEventsPacker::getCPtr(&packer), packer.CPtr());
    }
    const auto before = core::Counts("HIDEventsPacker");
    core::ScopedCallLog log;
    const auto failure =
        Thrown([&] { (void)IMediaElement::Make<CountingPacker>(&context_, nullptr); });
    EXPECT_EQ(TypeOf(failure), "System.ArgumentNullException");
    EXPECT_FALSE(Called(log.Take(), "HIDEventsPacker_director_connect"));
    EXPECT_EQ(core::Counts("HIDEventsPacker").live, before.live);
}

TEST_F(Packers, ASubclassBaseCallsReachTheExplicitEntriesOfTheirDeclaringClass) {
    const auto packer = IMediaElement::Make<CountingPacker>(&context_, &everything_);
    EXPECT_EQ(Connected(*packer), (std::vector<std::size_t>{3, 6}));
    const auto target = IMediaElement::Make<ReportTarget>();
    packer->registerTarget(target);

    core::ScopedCallLog log;
    core::RunOnCoreThread([&] {
        input::IInputMediaBufferKeyboard key(0x1E, 0);  // A down
        avstack_base::AVStackBasePINVOKE::Invoke<avstack_base::rows::IMediaElement_onFrame>(
            packer->CPtr(), key.CPtr());
    });
    packer->pause();
    const auto calls = log.Take();
    EXPECT_EQ(packer->frames, 1);
    EXPECT_EQ(CountOf(calls, "HIDEventsPacker_onFrameSwigExplicitHIDEventsPacker"), 1);
    EXPECT_FALSE(Called(calls, "HIDEventsPacker_onFrame"));
    EXPECT_TRUE(Called(calls, "IMediaElement_pauseSwigExplicitIMediaElement"));
    EXPECT_EQ(target->reports, (std::vector<Bytes>{{0x01, 0x00, 0x00, 0x04, 0, 0, 0, 0, 0}}));
}

TEST_F(Packers, InputBuffersBecomeHidReportBuffersForTheTarget) {
    HIDEventsPacker packer(&context_, &everything_);
    const auto target = IMediaElement::Make<ReportTarget>();
    packer.registerTarget(target);
    packer.start();

    packer.onFrame(std::make_shared<input::IInputMediaBufferKeyboard>(0x1E, 0));
    packer.onFrame(std::make_shared<input::IInputMediaBufferKeyboard>(0x1E, 1));
    packer.onFrame(std::make_shared<input::IInputMediaBufferKeyboard>(0x54, 0));  // no usage
    // Network order must read the same position as the plain one.
    packer.onFrame(std::make_shared<input::IInputMediaBufferMouse>(100, 100, 0, true));
    packer.onFrame(std::make_shared<input::IInputMediaBufferMouse>(105, 97, 0));
    packer.onFrame(std::make_shared<input::IInputMediaBufferMouse>(105, 97, 2));  // left down
    packer.onFrame(std::make_shared<input::IInputMediaBufferTouch>(7, 65535, 0, 2));
    packer.onFrame(std::make_shared<IMediaBuffer>());  // not an input buffer

    EXPECT_EQ(target->reports, (std::vector<Bytes>{
                                   {0x01, 0x00, 0x00, 0x04, 0, 0, 0, 0, 0},
                                   {0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0},
                                   {0x02, 0x00, 0x05, 0xFD, 0x00},
                                   {0x02, 0x01, 0x00, 0x00, 0x00},
                                   {0x03, 0x01, 0x07, 0xFF, 0x7F, 0x00, 0x00},
                               }));
    EXPECT_TRUE(std::all_of(target->types.begin(), target->types.end(),
                            [](std::uint8_t type) { return type == 12; }));
}

TEST_F(Packers, TheFormatChoosesTheDevicesAndThePathCodeComesFirst) {
    const InputFormat keyboardOnly(InputFormat::MouseType::MOUSE_TYPE_NO_MOUSE,
                                   InputFormat::KeyboardType::KEYBOARD_TYPE_DRAW_SOURCE);
    HIDEventsPacker packer(nullptr, &keyboardOnly, true);
    const auto target = IMediaElement::Make<ReportTarget>();
    packer.registerTarget(target);

    packer.onFrame(std::make_shared<input::IInputMediaBufferMouse>(1, 1, 2));
    packer.onFrame(std::make_shared<input::IInputMediaBufferTouch>(1, 1, 1, 2));
    packer.onFrame(std::make_shared<input::IInputMediaBufferKeyboard>(0x1C, 0));  // Enter
    EXPECT_EQ(target->reports, (std::vector<Bytes>{{0xA1, 0x01, 0x00, 0x00, 0x28, 0, 0, 0, 0, 0}}));
}

class DescriptorsMaps : public InputTest {};

TEST_F(DescriptorsMaps, OneBufferUnderTheMouse) {
    HIDDescriptorsMap map;
    const auto descriptor = std::make_shared<IMediaBuffer>();
    map.Add(DeviceType::DEVICE_TYPE_MOUSE, descriptor);

    EXPECT_EQ(map.Count(), 1);
    EXPECT_EQ(map.Keys(), std::vector<DeviceType>{DeviceType::DEVICE_TYPE_MOUSE});
    EXPECT_FALSE(map.ContainsKey(DeviceType::DEVICE_TYPE_KEYBOARD));
    const auto first = map.get(DeviceType::DEVICE_TYPE_MOUSE);
    const auto second = map.get(DeviceType::DEVICE_TYPE_MOUSE);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first->CPtr(), second->CPtr());
    EXPECT_EQ(first->getRawMediaContext(), descriptor->getRawMediaContext());
    EXPECT_TRUE(map.getKeys().has_value());

    // Pairs hold by the core buffer behind the proxies, so a stored buffer can be removed.
    const auto other = std::make_shared<IMediaBuffer>();
    EXPECT_FALSE(map.Contains({DeviceType::DEVICE_TYPE_MOUSE, other}));
    EXPECT_FALSE(map.Remove(HIDDescriptorsMap::value_type{DeviceType::DEVICE_TYPE_MOUSE, other}));
    const auto disposed = std::make_shared<IMediaBuffer>();
    disposed->Dispose();
    EXPECT_FALSE(map.Contains({DeviceType::DEVICE_TYPE_MOUSE, disposed}));
    EXPECT_TRUE(map.Contains({DeviceType::DEVICE_TYPE_MOUSE, descriptor}));
    EXPECT_TRUE(
        map.Remove(HIDDescriptorsMap::value_type{DeviceType::DEVICE_TYPE_MOUSE, descriptor}));
    EXPECT_EQ(map.Count(), 0);
    EXPECT_TRUE(map.Keys().empty());
}

TEST_F(DescriptorsMaps, AReadOutlivesTheMapAndAnEmptyKeyListMakesNoIterator) {
    std::shared_ptr<IMediaBuffer> kept;
    {
        HIDDescriptorsMap map;
        core::ScopedCallLog log;
        EXPECT_TRUE(map.Keys().empty());
        EXPECT_FALSE(Called(log.Take(), "HIDDescriptorsMap_create_iterator_begin"));
        map.set(DeviceType::DEVICE_TYPE_KEYBOARD, std::make_shared<IMediaBuffer>());
        kept = map.get(DeviceType::DEVICE_TYPE_KEYBOARD);
    }
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->getType(), 0);
}

TEST_F(DescriptorsMaps, TheCoreDescriptorsDescribeThePackersReports) {
    HIDDescriptorsMap map;
    for (const auto type : {DeviceType::DEVICE_TYPE_KEYBOARD, DeviceType::DEVICE_TYPE_MOUSE}) {
        map.Add(type, std::make_shared<IMediaBuffer>(
                          core::HidReportDescriptorBuffer(static_cast<std::int32_t>(type)), true));
    }
    EXPECT_EQ(core::HidReportDescriptorBuffer(0), nullptr);
    // Each descriptor names the report ID its packer's reports start with.
    const std::vector<std::pair<DeviceType, std::uint8_t>> reportIds{
        {DeviceType::DEVICE_TYPE_KEYBOARD, 0x01}, {DeviceType::DEVICE_TYPE_MOUSE, 0x02}};
    for (const auto& [type, reportId] : reportIds) {
        const auto descriptor = map.get(type);
        EXPECT_EQ(descriptor->getType(), 11);
        const auto bytes = core::MediaBufferBytes(descriptor->CPtr());
        const Bytes item{0x85, reportId};
        EXPECT_NE(std::search(bytes.begin(), bytes.end(), item.begin(), item.end()), bytes.end());
    }
}

TEST_F(DescriptorsMaps, AnEnumerationStopsOnceTheCountChanges) {
    HIDDescriptorsMap map;
    map.Add(DeviceType::DEVICE_TYPE_KEYBOARD, std::make_shared<IMediaBuffer>());
    map.Add(DeviceType::DEVICE_TYPE_MOUSE, std::make_shared<IMediaBuffer>());
    auto enumerator = map.GetEnumerator();
    ASSERT_TRUE(enumerator.MoveNext());
    EXPECT_EQ(enumerator.Current().first, DeviceType::DEVICE_TYPE_KEYBOARD);
    EXPECT_TRUE(map.Remove(DeviceType::DEVICE_TYPE_MOUSE));
    EXPECT_FALSE(enumerator.MoveNext());
    EXPECT_EQ(TypeOf(Thrown([&] { (void)enumerator.Current(); })),
              "System.InvalidOperationException");
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
