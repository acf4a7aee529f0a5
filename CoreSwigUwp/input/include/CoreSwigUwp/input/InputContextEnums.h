#pragma once

#include <cstdint>

namespace Brindlewave::Swig::input {

// The enumerations an input context works with, nested in IInputContext through this base.
// eScanCodes and eVKCodes are positions in the core's small sets of keys it asks a context to
// translate, not platform key codes.
struct InputContextEnums {
    enum class eMouseButton : std::int32_t {
        CONTEXT_MOUSE_BUTTON_LEFT = 0,
        CONTEXT_MOUSE_BUTTON_RIGHT = 1,
        CONTEXT_MOUSE_BUTTON_MIDDLE = 2,
    };
    enum class ePointerType : std::int32_t {
        CONTEXT_POINTER_TYPE_PEN = 0,
        CONTEXT_POINTER_TYPE_TOUCH = 1,
        CONTEXT_POINTER_TYPE_UNKNOWN = 2,
    };
    enum class eScanCodes : std::int32_t {
        CONTEXT_SCANCODE_SPACE = 0,
        CONTEXT_SCANCODE_LEFTCTRL = 1,
        CONTEXT_SCANCODE_LEFTWINKEY = 2,
        CONTEXT_SCANCODE_UNKNOWN = 3,
    };
    enum class eVKCodes : std::int32_t {
        CONTEXT_VK_SPACE = 0,
        CONTEXT_VK_LEFTCTRL = 1,
        CONTEXT_VK_LEFTWINKEY = 2,
        CONTEXT_VK_UNKNOWN = 3,
    };
};

}  // namespace Brindlewave::Swig::input
