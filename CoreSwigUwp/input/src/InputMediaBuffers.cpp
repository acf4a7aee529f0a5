#include "CoreSwigUwp/input/IInputMediaBufferKeyboard.h"
#include "CoreSwigUwp/input/IInputMediaBufferMouse.h"
#include "CoreSwigUwp/input/IInputMediaBufferTouch.h"

namespace Brindlewave::Swig::input {

template class InputMediaBuffer<IInputMediaBufferKeyboardRows>;
template class InputMediaBuffer<IInputMediaBufferMouseRows>;
template class InputMediaBuffer<IInputMediaBufferTouchRows>;

void* IInputMediaBufferKeyboard::NewShare(std::uint8_t ch, std::uint8_t pressType,
                                          std::uint32_t extra, bool useNetConversion) {
    return InputPINVOKE::Call<rows::new_IInputMediaBufferKeyboard__SWIG_0>(
        ch, pressType, extra, useNetConversion ? 1 : 0);
}
void* IInputMediaBufferKeyboard::NewShare(std::uint8_t ch, std::uint8_t pressType,
                                          std::uint32_t extra) {
    return InputPINVOKE::Call<rows::new_IInputMediaBufferKeyboard__SWIG_1>(ch, pressType, extra);
}
void* IInputMediaBufferKeyboard::NewShare(std::uint8_t ch, std::uint8_t pressType) {
    return InputPINVOKE::Call<rows::new_IInputMediaBufferKeyboard__SWIG_2>(ch, pressType);
}
IInputMediaBufferKeyboard::EventData::EventData()
    : OwnedProxy(InputPINVOKE::Call<rows::new_IInputMediaBufferKeyboard_EventData>(), true) {}
std::uint8_t IInputMediaBufferKeyboard::EventData::ch() const {
    return InputPINVOKE::Invoke<rows::IInputMediaBufferKeyboard_EventData_ch_get>(CPtr());
}
void IInputMediaBufferKeyboard::EventData::ch(std::uint8_t value) {
    InputPINVOKE::Invoke<rows::IInputMediaBufferKeyboard_EventData_ch_set>(CPtr(), value);
}
std::uint8_t IInputMediaBufferKeyboard::EventData::type() const {
    return InputPINVOKE::Invoke<rows::IInputMediaBufferKeyboard_EventData_type_get>(CPtr());
}
void IInputMediaBufferKeyboard::EventData::type(std::uint8_t value) {
    InputPINVOKE::Invoke<rows::IInputMediaBufferKeyboard_EventData_type_set>(CPtr(), value);
}
std::uint32_t IInputMediaBufferKeyboard::EventData::extra() const {
    return InputPINVOKE::Invoke<rows::IInputMediaBufferKeyboard_EventData_extra_get>(CPtr());
}
void IInputMediaBufferKeyboard::EventData::extra(std::uint32_t value) {
    InputPINVOKE::Invoke<rows::IInputMediaBufferKeyboard_EventData_extra_set>(CPtr(), value);
}

void* IInputMediaBufferMouse::NewShare(std::uint32_t x, std::uint32_t y, std::uint8_t pressType,
                                       bool useNetConversion, std::uint64_t timestamp,
                                       std::uint32_t maxX, std::uint32_t maxY) {
    return InputPINVOKE::Call<rows::new_IInputMediaBufferMouse__SWIG_0>(
        x, y, pressType, useNetConversion ? 1 : 0, timestamp, maxX, maxY);
}
void* IInputMediaBufferMouse::NewShare(std::uint32_t x, std::uint32_t y, std::uint8_t pressType,
                                       bool useNetConversion, std::uint64_t timestamp,
                                       std::uint32_t maxX) {
    return InputPINVOKE::Call<rows::new_IInputMediaBufferMouse__SWIG_1>(
        x, y, pressType, useNetConversion ? 1 : 0, timestamp, maxX);
}
void* IInputMediaBufferMouse::NewShare(std::uint32_t x, std::uint32_t y, std::uint8_t pressType,
                                       bool useNetConversion, std::uint64_t timestamp) {
    return InputPINVOKE::Call<rows::new_IInputMediaBufferMouse__SWIG_2>(
        x, y, pressType, useNetConversion ? 1 : 0, timestamp);
}
void* IInputMediaBufferMouse::NewShare(std::uint32_t x, std::uint32_t y, std::uint8_t pressType,
                                       bool useNetConversion) {
    return InputPINVOKE::Call<rows::new_IInputMediaBufferMouse__SWIG_3>(x, y, pressType,
                                                                        useNetConversion ? 1 : 0);
}
void* IInputMediaBufferMouse::NewShare(std::uint32_t x, std::uint32_t y, std::uint8_t pressType) {
    return InputPINVOKE::Call<rows::new_IInputMediaBufferMouse__SWIG_4>(x, y, pressType);
}
IInputMediaBufferMouse::EventData::EventData()
    : OwnedProxy(InputPINVOKE::Call<rows::new_IInputMediaBufferMouse_EventData>(), true) {}
std::uint32_t IInputMediaBufferMouse::EventData::x() const {
    return InputPINVOKE::Invoke<rows::IInputMediaBufferMouse_EventData_x_get>(CPtr());
}
void IInputMediaBufferMouse::EventData::x(std::uint32_t value) {
    InputPINVOKE::Invoke<rows::IInputMediaBufferMouse_EventData_x_set>(CPtr(), value);
}
std::uint32_t IInputMediaBufferMouse::EventData::y() const {
    return InputPINVOKE::Invoke<rows::IInputMediaBufferMouse_EventData_y_get>(CPtr());
}
void IInputMediaBufferMouse::EventData::y(std::uint32_t value) {
    InputPINVOKE::Invoke<rows::IInputMediaBufferMouse_EventData_y_set>(CPtr(), value);
}
std::uint8_t IInputMediaBufferMouse::EventData::type() const {
    return InputPINVOKE::Invoke<rows::IInputMediaBufferMouse_EventData_type_get>(CPtr());
}
void IInputMediaBufferMouse::EventData::type(std::uint8_t value) {
    InputPINVOKE::Invoke<rows::IInputMediaBufferMouse_EventData_type_set>(CPtr(), value);
}
std::uint32_t IInputMediaBufferMouse::EventData::maxX() const {
    return InputPINVOKE::Invoke<rows::IInputMediaBufferMouse_EventData_maxX_get>(CPtr());
}
void IInputMediaBufferMouse::EventData::maxX(std::uint32_t value) {
    InputPINVOKE::Invoke<rows::IInputMediaBufferMouse_EventData_maxX_set>(CPtr(), value);
}
std::uint32_t IInputMediaBufferMouse::EventData::maxY() const {
    return InputPINVOKE::Invoke<rows::IInputMediaBufferMouse_EventData_maxY_get>(CPtr());
}
void IInputMediaBufferMouse::EventData::maxY(std::uint32_t value) {
    InputPINVOKE::Invoke<rows::IInputMediaBufferMouse_EventData_maxY_set>(CPtr(), value);
}

void* IInputMediaBufferTouch::NewShare(std::uint8_t id, std::uint32_t x, std::uint32_t y,
                                       std::uint8_t pressType, bool useNetConversion,
                                       std::uint64_t timestamp) {
    return InputPINVOKE::Call<rows::new_IInputMediaBufferTouch__SWIG_0>(
        id, x, y, pressType, useNetConversion ? 1 : 0, timestamp);
}
void* IInputMediaBufferTouch::NewShare(std::uint8_t id, std::uint32_t x, std::uint32_t y,
                                       std::uint8_t pressType, bool useNetConversion) {
    return InputPINVOKE::Call<rows::new_IInputMediaBufferTouch__SWIG_1>(id, x, y, pressType,
                                                                        useNetConversion ? 1 : 0);
}
void* IInputMediaBufferTouch::NewShare(std::uint8_t id, std::uint32_t x, std::uint32_t y,
                                       std::uint8_t pressType) {
    return InputPINVOKE::Call<rows::new_IInputMediaBufferTouch__SWIG_2>(id, x, y, pressType);
}
IInputMediaBufferTouch::EventData::EventData()
    : OwnedProxy(InputPINVOKE::Call<rows::new_IInputMediaBufferTouch_EventData>(), true) {}
std::uint8_t IInputMediaBufferTouch::EventData::id() const {
    return InputPINVOKE::Invoke<rows::IInputMediaBufferTouch_EventData_id_get>(CPtr());
}
void IInputMediaBufferTouch::EventData::id(std::uint8_t value) {
    InputPINVOKE::Invoke<rows::IInputMediaBufferTouch_EventData_id_set>(CPtr(), value);
}
std::uint32_t IInputMediaBufferTouch::EventData::x() const {
    return InputPINVOKE::Invoke<rows::IInputMediaBufferTouch_EventData_x_get>(CPtr());
}
void IInputMediaBufferTouch::EventData::x(std::uint32_t value) {
    InputPINVOKE::Invoke<rows::IInputMediaBufferTouch_EventData_x_set>(CPtr(), value);
}
std::uint32_t IInputMediaBufferTouch::EventData::y() const {
    return InputPINVOKE::Invoke<rows::IInputMediaBufferTouch_EventData_y_get>(CPtr());
}
void IInputMediaBufferTouch::EventData::y(std::uint32_t value) {
    InputPINVOKE::Invoke<rows::IInputMediaBufferTouch_EventData_y_set>(CPtr(), value);
}
std::uint8_t IInputMediaBufferTouch::EventData::type() const {
    return InputPINVOKE::Invoke<rows::IInputMediaBufferTouch_EventData_type_get>(CPtr());
}
void IInputMediaBufferTouch::EventData::type(std::uint8_t value) {
    InputPINVOKE::Invoke<rows::IInputMediaBufferTouch_EventData_type_set>(CPtr(), value);
}

}  // namespace Brindlewave::Swig::input
