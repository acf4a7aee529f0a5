#include "CoreSwigUwp/input/InputFormat.h"

namespace Brindlewave::Swig::input {

namespace rows = ::corepwa::rows::input;

namespace {
constexpr std::int32_t Raw(auto value) noexcept { return static_cast<std::int32_t>(value); }
}  // namespace

InputFormat::InputFormat() : OwnedProxy(InputPINVOKE::Call<rows::new_InputFormat__SWIG_0>(), true) {}

InputFormat::InputFormat(MouseType mouseType, KeyboardType keyboardType, TouchType touchType,
                         std::uint32_t typeFlags)
    : OwnedProxy(InputPINVOKE::Call<rows::new_InputFormat__SWIG_1>(
                     Raw(mouseType), Raw(keyboardType), Raw(touchType), typeFlags),
                 true) {}

InputFormat::InputFormat(MouseType mouseType, KeyboardType keyboardType, TouchType touchType)
    : OwnedProxy(InputPINVOKE::Call<rows::new_InputFormat__SWIG_2>(Raw(mouseType),
                                                                   Raw(keyboardType),
                                                                   Raw(touchType)),
                 true) {}

InputFormat::InputFormat(MouseType mouseType, KeyboardType keyboardType)
    : OwnedProxy(
          InputPINVOKE::Call<rows::new_InputFormat__SWIG_3>(Raw(mouseType), Raw(keyboardType)),
          true) {}

InputFormat::InputFormat(MouseType mouseType)
    : OwnedProxy(InputPINVOKE::Call<rows::new_InputFormat__SWIG_4>(Raw(mouseType)), true) {}

InputFormat::InputFormat(const common::KVStore* kvstore)
    : OwnedProxy(InputPINVOKE::Call<rows::new_InputFormat__SWIG_5>(common::KVStore::getCPtr(kvstore)),
                 true) {
    // Made before the check, so a throwing check releases the new format through the base.
    InputPINVOKE::CheckAfter<rows::new_InputFormat__SWIG_5>();
}

std::optional<common::KVStore> InputFormat::getAsKVStore() const {
    void* store = InputPINVOKE::Invoke<rows::InputFormat_getAsKVStore>(CPtr());
    if (store == nullptr) {
        return std::nullopt;
    }
    return common::KVStore(store, true);
}

InputFormat::MouseType InputFormat::mouseType() const {
    return static_cast<MouseType>(InputPINVOKE::Invoke<rows::InputFormat_mouseType_get>(CPtr()));
}
void InputFormat::mouseType(MouseType value) {
    InputPINVOKE::Invoke<rows::InputFormat_mouseType_set>(CPtr(), Raw(value));
}
InputFormat::KeyboardType InputFormat::keyboardType() const {
    return static_cast<KeyboardType>(
        InputPINVOKE::Invoke<rows::InputFormat_keyboardType_get>(CPtr()));
}
void InputFormat::keyboardType(KeyboardType value) {
    InputPINVOKE::Invoke<rows::InputFormat_keyboardType_set>(CPtr(), Raw(value));
}
InputFormat::TouchType InputFormat::touchType() const {
    return static_cast<TouchType>(InputPINVOKE::Invoke<rows::InputFormat_touchType_get>(CPtr()));
}
void InputFormat::touchType(TouchType value) {
    InputPINVOKE::Invoke<rows::InputFormat_touchType_set>(CPtr(), Raw(value));
}
std::uint32_t InputFormat::typeFlags() const {
    return InputPINVOKE::Invoke<rows::InputFormat_typeFlags_get>(CPtr());
}
void InputFormat::typeFlags(std::uint32_t value) {
    InputPINVOKE::Invoke<rows::InputFormat_typeFlags_set>(CPtr(), value);
}

}  // namespace Brindlewave::Swig::input
