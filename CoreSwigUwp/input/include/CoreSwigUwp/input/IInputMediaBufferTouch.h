#pragma once

// The input module's media buffer carrying one touch-contact event of contact `id` at a position
// (see InputMediaBuffer.h). The constructor forms drop parameters from the end down to (id, x, y,
// pressType); the core fills in what is left out. Event types cross as one unsigned byte and are
// not checked. `EventData` is the core's record of such an event, standing alone: no buffer
// operation takes or gives one.

#include <cstdint>

#include "CoreSwigUwp/input/InputMediaBuffer.h"

namespace Brindlewave::Swig::input {

class IInputMediaBufferTouch : public InputMediaBuffer<IInputMediaBufferTouchRows> {
public:
    enum class TouchEventType : std::int32_t {
        TYPE_TOUCH_MOVE = 0,
        TYPE_TOUCH_UP = 1,
        TYPE_TOUCH_DOWN = 2,
    };

    // clang-format off
    BRINDLEWAVE_SWIG_INPUT_EVENT_DATA(IInputMediaBufferTouch)
        BRINDLEWAVE_SWIG_EVENT_FIELD(std::uint8_t, id)
        BRINDLEWAVE_SWIG_EVENT_FIELD(std::uint32_t, x)
        BRINDLEWAVE_SWIG_EVENT_FIELD(std::uint32_t, y)
        BRINDLEWAVE_SWIG_EVENT_FIELD(std::uint8_t, type)
    };

    // (std::uint8_t id, std::uint32_t x, std::uint32_t y, std::uint8_t pressType, bool
    // useNetConversion, std::uint64_t timestamp), or a shorter form.
    BRINDLEWAVE_SWIG_INPUT_BUFFER_CONSTRUCTORS(IInputMediaBufferTouch, 4, 6)
    static void* NewShare(std::uint8_t id, std::uint32_t x, std::uint32_t y, std::uint8_t pressType,
                          bool useNetConversion, std::uint64_t timestamp);
    static void* NewShare(std::uint8_t id, std::uint32_t x, std::uint32_t y, std::uint8_t pressType,
                          bool useNetConversion);
    static void* NewShare(std::uint8_t id, std::uint32_t x, std::uint32_t y, std::uint8_t pressType);
};
// clang-format on

}  // namespace Brindlewave::Swig::input
