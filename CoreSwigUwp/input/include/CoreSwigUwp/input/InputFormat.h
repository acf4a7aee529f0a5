#pragma once

// The core's description of an input device: which kind of mouse, keyboard and touch input
// it carries, and its input type flags. A plain value object the proxy owns as its
// constructor says. Every property reads and writes the core's field; nothing is cached.
// Only the constructor from a key-value store throws a failure the core raised during the
// call (a null store is the core's argument-null failure); the other members leave a failure
// pending for the module's next checking call on this thread.

#include <cstdint>
#include <optional>

#include "CoreSwigUwp/ProxyBase.h"
#include "CoreSwigUwp/common/KVStore.h"
#include "CoreSwigUwp/input/InputPINVOKE.h"

namespace Brindlewave::Swig::input {

class InputFormat : public OwnedProxy<InputPINVOKE, ::corepwa::rows::input::delete_InputFormat> {
public:
    enum class DeviceType : std::int32_t {
        UNKNOWN = 0,
        DEVICE_TYPE_KEYBOARD = 1,
        DEVICE_TYPE_MOUSE = 2,
    };
    enum class KeyboardType : std::int32_t {
        KEYBOARD_TYPE_NO_KEYBOARD = 0,
        KEYBOARD_TYPE_DRAW_SOURCE = 1,
        KEYBOARD_TYPE_NO_DRAW = 2,
    };
    enum class MouseType : std::int32_t {
        MOUSE_TYPE_NO_MOUSE = 0,
        MOUSE_TYPE_DRAW_SINK = 1,
        MOUSE_TYPE_DRAW_SINK_DEPRECATED = 2,
        MOUSE_TYPE_DRAW_SOURCE = 3,
    };
    enum class TouchType : std::int32_t {
        TOUCH_TYPE_NO_TOUCH = 0,
        TOUCH_TYPE_SINGLE_TOUCH = 1,
        TOUCH_TYPE_MULTI_TOUCH = 2,
    };
    // Bits of `typeFlags`, which holds any combination of them (and any other bits) as a plain
    // unsigned integer.
    enum class TypeFlags : std::int32_t {
        INPUT_TYPE_UNKNOWN = 0,
        INPUT_TYPE_GENERIC = 1,
        INPUT_TYPE_HID = 2,
        INPUT_TYPE_BWV_GENERIC = 4,
    };

    // Omitted values take the core's defaults.
    InputFormat();
    InputFormat(MouseType mouseType, KeyboardType keyboardType, TouchType touchType,
                std::uint32_t typeFlags);
    InputFormat(MouseType mouseType, KeyboardType keyboardType, TouchType touchType);
    InputFormat(MouseType mouseType, KeyboardType keyboardType);
    explicit InputFormat(MouseType mouseType);
    // The four fields as the core reads them from `kvstore`, which stays the caller's.
    explicit InputFormat(const common::KVStore* kvstore);
    InputFormat(void* cPtr, bool cMemoryOwn) noexcept : OwnedProxy(cPtr, cMemoryOwn) {}
    InputFormat(InputFormat&&) noexcept = default;
    InputFormat& operator=(InputFormat&&) noexcept = default;

    // A new store describing this format, owned by the result (none for a null address).
    [[nodiscard]] std::optional<common::KVStore> getAsKVStore() const;

    [[nodiscard]] MouseType mouseType() const;
    void mouseType(MouseType value);
    [[nodiscard]] KeyboardType keyboardType() const;
    void keyboardType(KeyboardType value);
    [[nodiscard]] TouchType touchType() const;
    void touchType(TouchType value);
    [[nodiscard]] std::uint32_t typeFlags() const;
    void typeFlags(std::uint32_t value);
};

// The core's list of device types as the descriptor map's key listing hands it out: an opaque
// address the program never releases and cannot look into.
class SWIGTYPE_p_std__vectorT_brindlewave__InputFormat__DeviceType_t {
public:
    SWIGTYPE_p_std__vectorT_brindlewave__InputFormat__DeviceType_t(void* cPtr,
                                                                   bool /*futureUse*/) noexcept
        : swigCPtr_(cPtr) {}

    [[nodiscard]] static void* getCPtr(
        const SWIGTYPE_p_std__vectorT_brindlewave__InputFormat__DeviceType_t* list) noexcept {
        return list == nullptr ? nullptr : list->swigCPtr_;
    }

protected:
    SWIGTYPE_p_std__vectorT_brindlewave__InputFormat__DeviceType_t() noexcept = default;

private:
    void* swigCPtr_ = nullptr;
};

}  // namespace Brindlewave::Swig::input
