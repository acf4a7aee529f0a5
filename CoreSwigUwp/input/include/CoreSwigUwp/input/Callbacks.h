#pragma once

// The callback families of the core's `input` module (corepwa/input_callbacks.def):
// MouseEvent (a button and a position) and PointerEvent (a pointer type, its id, a position
// and whether it is the primary pointer), each as X, XImpl and SignalX like the common
// families. The program's functions always run on the UI thread, posted there also when the
// core's call came from the UI thread itself, so a listener never runs inside the raise.

#include <string_view>

#include "CoreSwigUwp/Callbacks/Callback.h"
#include "CoreSwigUwp/Callbacks/Delivery.h"
#include "CoreSwigUwp/Callbacks/FamilyTag.h"
#include "CoreSwigUwp/Callbacks/Impl.h"
#include "CoreSwigUwp/Callbacks/Kinds.h"
#include "CoreSwigUwp/Callbacks/Signal.h"
#include "CoreSwigUwp/common/Callbacks.h"
#include "CoreSwigUwp/input/InputPINVOKE.h"
#include "CoreSwigUwp/input/InputContextEnums.h"
#include "corepwa/input_callbacks.h"

namespace Brindlewave::Swig {

template <>
struct EnumOf<kinds::eMouseButton> {
    using type = input::InputContextEnums::eMouseButton;
};
template <>
struct EnumOf<kinds::ePointerType> {
    using type = input::InputContextEnums::ePointerType;
};

namespace input {
namespace rows = ::corepwa::rows::input;
#define CORE_CALLBACK(X, R, ...) \
    BRINDLEWAVE_SWIG_CALLBACK_FAMILY(input, X, InputPINVOKE, UiThreadDelivery)
#include "corepwa/input_callbacks.def"
}  // namespace input

#define CORE_CALLBACK(X, R, ...) BRINDLEWAVE_SWIG_CALLBACK_TAG_OF(input, X)
#include "corepwa/input_callbacks.def"

}  // namespace Brindlewave::Swig
