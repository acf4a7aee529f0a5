#pragma once

// The slots of the `input` module's overridable classes (corepwa::slots::input), see
// slot_kinds.h.

#include <cstdint>

#include "corepwa/slot_kinds.h"

namespace corepwa::slots::input {

CORE_SLOT_CLASS(IInputMediaBufferKeyboard, 19)
CORE_SLOT_CLASS(IInputMediaBufferMouse, 19)
CORE_SLOT_CLASS(IInputMediaBufferTouch, 19)
CORE_SLOT_CLASS(IInputContext, 13)
CORE_SLOT_CLASS(IWindowState, 2)
CORE_SLOT_CLASS(IRemoteMouseInfoProvider, 2)
CORE_SLOT_CLASS(IBluetoothSDPController, 4)
CORE_SLOT_CLASS(IInputSource, 10)
CORE_SLOT_CLASS(IInputTarget, 10)
CORE_SLOT_CLASS(HIDEventsPacker, 10)

#define CORE_SLOT(...) CORE_SLOT_TYPE(__VA_ARGS__)
#include "corepwa/input_slots.def"

}  // namespace corepwa::slots::input
