#pragma once

// The input module's media buffer carrying one key event: the key's byte `ch`, press or release,
// and an extra value (see InputMediaBuffer.h). The constructor forms drop parameters from the end
// down to (ch, pressType); the core fills in what is left out. Event types cross as one unsigned
// byte and are not checked. `EventData` is the core's record of such an event, standing alone: no
// buffer operation takes or gives one.

#include <cstdint>

#include "CoreSwigUwp/input/InputMediaBuffer.h"

namespace Brindlewave::Swig::input {

class IInputMediaBufferKeyboard : public InputMediaBuffer<IInputMediaBufferKeyboardRows> {
public:
    enum class KeyboardEventType : std::int32_t {
        TYPE_KEY_DOWN = 0,
        TYPE_KEY_UP = 1,
    };

    // clang-format off
    BRINDLEWAVE_SWIG_INPUT_EVENT_DATA(IInputMediaBufferKeyboard)
        BRINDLEWAVE_SWIG_EVENT_FIELD(std::uint8_t, ch)
        BRINDLEWAVE_SWIG_EVENT_FIELD(std::uint8_t, type)
        BRINDLEWAVE_SWIG_EVENT_FIELD(std::uint32_t, extra)
    };

    // (std::uint8_t ch, std::uint8_t pressType, std::uint32_t extra, bool useNetConversion), or a
    // shorter form.
    BRINDLEWAVE_SWIG_INPUT_BUFFER_CONSTRUCTORS(IInputMediaBufferKeyboard, 2, 4)
    static void* NewShare(std::uint8_t ch, std::uint8_t pressType, std::uint32_t extra,
                          bool useNetConversion);
    static void* NewShare(std::uint8_t ch, std::uint8_t pressType, std::uint32_t extra);
    static void* NewShare(std::uint8_t ch, std::uint8_t pressType);
};
// clang-format on

}  // namespace Brindlewave::Swig::input
