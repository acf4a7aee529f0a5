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

    // The event record, plain ownership; every field is read and written in the core.
    class EventData
        : public OwnedProxy<InputPINVOKE, rows::delete_IInputMediaBufferTouch_EventData> {
    public:
        EventData();
        EventData(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
        [[nodiscard]] std::uint8_t id() const;
        void id(std::uint8_t value);
        [[nodiscard]] std::uint32_t x() const;
        void x(std::uint32_t value);
        [[nodiscard]] std::uint32_t y() const;
        void y(std::uint32_t value);
        [[nodiscard]] std::uint8_t type() const;
        void type(std::uint8_t value);
    };

    // (std::uint8_t id, std::uint32_t x, std::uint32_t y, std::uint8_t pressType, bool
    // useNetConversion, std::uint64_t timestamp), or a shorter form.
    BRINDLEWAVE_SWIG_INPUT_BUFFER_CONSTRUCTORS(IInputMediaBufferTouch, 4, 6)
    static void* NewShare(std::uint8_t id, std::uint32_t x, std::uint32_t y, std::uint8_t pressType,
                          bool useNetConversion, std::uint64_t timestamp);
    static void* NewShare(std::uint8_t id, std::uint32_t x, std::uint32_t y, std::uint8_t pressType,
                          bool useNetConversion);
    static void* NewShare(std::uint8_t id, std::uint32_t x, std::uint32_t y,
                          std::uint8_t pressType);
};

}  // namespace Brindlewave::Swig::input
