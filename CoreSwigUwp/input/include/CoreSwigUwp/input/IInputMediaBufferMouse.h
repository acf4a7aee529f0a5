#pragma once

// The input module's media buffer carrying one mouse event at a position, with the largest
// coordinates (see InputMediaBuffer.h). The constructor forms drop parameters from the end down to
// (x, y, pressType); the core fills in what is left out. Event types cross as
// one unsigned byte and are not checked. `EventData` is the core's record of such an event,
// standing alone: no buffer operation takes or gives one.

#include <cstdint>

#include "CoreSwigUwp/input/InputMediaBuffer.h"

namespace Brindlewave::Swig::input {

class IInputMediaBufferMouse : public InputMediaBuffer<IInputMediaBufferMouseRows> {
public:
    enum class MouseEventType : std::int32_t {
        TYPE_MOUSE_MOVE = 0,
        TYPE_LEFT_MOUSE_UP = 1,
        TYPE_LEFT_MOUSE_DOWN = 2,
        TYPE_RIGHT_MOUSE_UP = 3,
        TYPE_RIGHT_MOUSE_DOWN = 4,
        TYPE_MOUSE_VSCROLL_UP = 5,
        TYPE_MOUSE_VSCROLL_DOWN = 6,
        TYPE_MIDDLE_MOUSE_UP = 7,
        TYPE_MIDDLE_MOUSE_DOWN = 8,
        TYPE_MOUSE_HOVER = 9,
    };

    // clang-format off
    BRINDLEWAVE_SWIG_INPUT_EVENT_DATA(IInputMediaBufferMouse)
        BRINDLEWAVE_SWIG_EVENT_FIELD(std::uint32_t, x)
        BRINDLEWAVE_SWIG_EVENT_FIELD(std::uint32_t, y)
        BRINDLEWAVE_SWIG_EVENT_FIELD(std::uint8_t, type)
        BRINDLEWAVE_SWIG_EVENT_FIELD(std::uint32_t, maxX)
        BRINDLEWAVE_SWIG_EVENT_FIELD(std::uint32_t, maxY)
    };

    // (std::uint32_t x, std::uint32_t y, std::uint8_t pressType, bool useNetConversion,
    // std::uint64_t timestamp, std::uint32_t maxX, std::uint32_t maxY), or a shorter form.
    BRINDLEWAVE_SWIG_INPUT_BUFFER_CONSTRUCTORS(IInputMediaBufferMouse, 3, 7)
    static void* NewShare(std::uint32_t x, std::uint32_t y, std::uint8_t pressType,
                          bool useNetConversion, std::uint64_t timestamp, std::uint32_t maxX,
                          std::uint32_t maxY);
    static void* NewShare(std::uint32_t x, std::uint32_t y, std::uint8_t pressType,
                          bool useNetConversion, std::uint64_t timestamp, std::uint32_t maxX);
    static void* NewShare(std::uint32_t x, std::uint32_t y, std::uint8_t pressType,
                          bool useNetConversion, std::uint64_t timestamp);
    static void* NewShare(std::uint32_t x, std::uint32_t y, std::uint8_t pressType,
                          bool useNetConversion);
    static void* NewShare(std::uint32_t x, std::uint32_t y, std::uint8_t pressType);
};
// clang-format on

}  // namespace Brindlewave::Swig::input
