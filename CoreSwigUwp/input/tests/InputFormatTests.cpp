// InputFormat: each constructor form reaches its own entry with the values it was given, the
// flags pass as a plain integer, key-value stores are the caller's, and only the store form
// checks.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CoreSwigUwp/input/InputFormat.h"
#include "InputTestSupport.h"

namespace Brindlewave::Swig::testing {
namespace {

using input::InputFormat;
using input::InputPINVOKE;
using MouseType = InputFormat::MouseType;
using KeyboardType = InputFormat::KeyboardType;
using TouchType = InputFormat::TouchType;
using Flags = InputFormat::TypeFlags;

using InputFormats = InputTest;

struct Fields {
    MouseType mouse;
    KeyboardType keyboard;
    TouchType touch;
    std::uint32_t flags;
};

Fields Read(const InputFormat& format) {
    return {format.mouseType(), format.keyboardType(), format.touchType(), format.typeFlags()};
}

void ExpectFields(const InputFormat& format, const Fields& expected) {
    const auto actual = Read(format);
    EXPECT_EQ(actual.mouse, expected.mouse);
    EXPECT_EQ(actual.keyboard, expected.keyboard);
    EXPECT_EQ(actual.touch, expected.touch);
    EXPECT_EQ(actual.flags, expected.flags);
}

TEST_F(InputFormats, EachConstructorReachesItsEntryWithItsValues) {
    constexpr auto hid = static_cast<std::uint32_t>(Flags::INPUT_TYPE_HID);
    struct Case {
        std::string entry;
        std::function<InputFormat()> make;
        Fields expected;
    };
    const std::vector<Case> cases{
        {"new_InputFormat__SWIG_0", [] { return InputFormat(); },
         {MouseType::MOUSE_TYPE_NO_MOUSE, KeyboardType::KEYBOARD_TYPE_NO_KEYBOARD,
          TouchType::TOUCH_TYPE_NO_TOUCH, 0}},
        {"new_InputFormat__SWIG_1",
         [] {
             return InputFormat(MouseType::MOUSE_TYPE_DRAW_SOURCE,
                                KeyboardType::KEYBOARD_TYPE_NO_DRAW,
                                TouchType::TOUCH_TYPE_MULTI_TOUCH, hid);
         },
         {MouseType::MOUSE_TYPE_DRAW_SOURCE, KeyboardType::KEYBOARD_TYPE_NO_DRAW,
          TouchType::TOUCH_TYPE_MULTI_TOUCH, hid}},
        {"new_InputFormat__SWIG_2",
         [] {
             return InputFormat(MouseType::MOUSE_TYPE_DRAW_SINK,
                                KeyboardType::KEYBOARD_TYPE_DRAW_SOURCE,
                                TouchType::TOUCH_TYPE_SINGLE_TOUCH);
         },
         {MouseType::MOUSE_TYPE_DRAW_SINK, KeyboardType::KEYBOARD_TYPE_DRAW_SOURCE,
          TouchType::TOUCH_TYPE_SINGLE_TOUCH, 0}},
        {"new_InputFormat__SWIG_3",
         [] {
             return InputFormat(MouseType::MOUSE_TYPE_DRAW_SINK_DEPRECATED,
                                KeyboardType::KEYBOARD_TYPE_NO_DRAW);
         },
         {MouseType::MOUSE_TYPE_DRAW_SINK_DEPRECATED, KeyboardType::KEYBOARD_TYPE_NO_DRAW,
          TouchType::TOUCH_TYPE_NO_TOUCH, 0}},
        {"new_InputFormat__SWIG_4", [] { return InputFormat(MouseType::MOUSE_TYPE_DRAW_SOURCE); },
         {MouseType::MOUSE_TYPE_DRAW_SOURCE, KeyboardType::KEYBOARD_TYPE_NO_KEYBOARD,
          TouchType::TOUCH_TYPE_NO_TOUCH, 0}},
        {"new_InputFormat__SWIG_5",
         [] {
             const InputFormat source(MouseType::MOUSE_TYPE_DRAW_SINK,
                                      KeyboardType::KEYBOARD_TYPE_DRAW_SOURCE,
                                      TouchType::TOUCH_TYPE_MULTI_TOUCH, 7);
             const auto store = source.getAsKVStore();
             return InputFormat(&*store);
         },
         {MouseType::MOUSE_TYPE_DRAW_SINK, KeyboardType::KEYBOARD_TYPE_DRAW_SOURCE,
          TouchType::TOUCH_TYPE_MULTI_TOUCH, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const auto before = core::CallCount(c.entry);
        const auto format = c.make();
        EXPECT_EQ(core::CallCount(c.entry), before + 1);
        ExpectFields(format, c.expected);
    }
    EXPECT_EQ(core::Counts("InputFormat").live, 0u);
}

TEST_F(InputFormats, FieldsAndFlagsWriteThroughUnchanged) {
    InputFormat format;
    constexpr auto generic = static_cast<std::uint32_t>(Flags::INPUT_TYPE_GENERIC);
    constexpr auto hid = static_cast<std::uint32_t>(Flags::INPUT_TYPE_HID);
    for (const std::uint32_t flags : {generic | hid, 8u, 0xFFFFFFFFu, 0u}) {
        format.typeFlags(flags);
        EXPECT_EQ(format.typeFlags(), flags);
    }
    EXPECT_EQ(generic | hid, 3u);
    format.mouseType(MouseType::MOUSE_TYPE_DRAW_SINK);
    format.keyboardType(KeyboardType::KEYBOARD_TYPE_NO_DRAW);
    format.touchType(TouchType::TOUCH_TYPE_SINGLE_TOUCH);
    ExpectFields(format, {MouseType::MOUSE_TYPE_DRAW_SINK, KeyboardType::KEYBOARD_TYPE_NO_DRAW,
                          TouchType::TOUCH_TYPE_SINGLE_TOUCH, 0});
}

TEST_F(InputFormats, EachStoreIsANewOneReleasedOnceAndTheFormatLivesOn) {
    const InputFormat format(MouseType::MOUSE_TYPE_DRAW_SOURCE);
    const auto storesBefore = core::Counts("KVStore");
    {
        auto first = format.getAsKVStore();
        auto second = format.getAsKVStore();
        ASSERT_TRUE(first && second);
        EXPECT_NE(first->getCPtr(&*first), second->getCPtr(&*second));
        EXPECT_EQ(core::Counts("KVStore").live, storesBefore.live + 2);
        first->Dispose();
        first->Dispose();
        EXPECT_EQ(core::Counts("KVStore").deleted, storesBefore.deleted + 1);
        // The format is untouched by its store's release.
        EXPECT_EQ(format.mouseType(), MouseType::MOUSE_TYPE_DRAW_SOURCE);
    }
    EXPECT_EQ(core::Counts("KVStore").deleted, storesBefore.deleted + 2);
    EXPECT_EQ(core::Counts("InputFormat").live, 1u);
}

TEST_F(InputFormats, TheCallersStoreStaysTheirsAndANullStoreRaisesAtThatCall) {
    common::KVStore store;
    store.setIntAt("unrelated", 5);
    {
        const InputFormat format(&store);
        ExpectFields(format, {MouseType::MOUSE_TYPE_NO_MOUSE,
                              KeyboardType::KEYBOARD_TYPE_NO_KEYBOARD,
                              TouchType::TOUCH_TYPE_NO_TOUCH, 0});
    }
    EXPECT_EQ(store.getIntAt("unrelated"), 5u);

    const auto formatsBefore = core::Counts("InputFormat");
    const auto failure =
        Thrown([] { InputFormat format(static_cast<const common::KVStore*>(nullptr)); });
    EXPECT_EQ(TypeOf(failure), "System.ArgumentNullException");
    // Nothing was made for the failed call, and nothing is left pending.
    EXPECT_EQ(core::Counts("InputFormat").live, formatsBefore.live);
    EXPECT_FALSE(InputPINVOKE::SWIGPendingException::Pending());
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
