#include "CoreSwigUwp/input/IInputMediaBufferKeyboard.h"
#include "CoreSwigUwp/input/IInputMediaBufferMouse.h"
#include "CoreSwigUwp/input/IInputMediaBufferTouch.h"

namespace Brindlewave::Swig::input {

// The read and the write of field `field` of Cls's event record.
#define INPUT_EVENT_FIELD(Cls, T, field)                                          \
    T Cls::EventData::field() const {                                             \
        return InputPINVOKE::Invoke<rows::Cls##_EventData_##field##_get>(CPtr()); \
    }                                                                             \
    void Cls::EventData::field(T value) {                                         \
        InputPINVOKE::Invoke<rows::Cls##_EventData_##field##_set>(CPtr(), value); \
    }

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
INPUT_EVENT_FIELD(IInputMediaBufferKeyboard, std::uint8_t, ch)
INPUT_EVENT_FIELD(IInputMediaBufferKeyboard, std::uint8_t, type)
INPUT_EVENT_FIELD(IInputMediaBufferKeyboard, std::uint32_t, extra)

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
INPUT_EVENT_FIELD(IInputMediaBufferMouse, std::uint32_t, x)
INPUT_EVENT_FIELD(IInputMediaBufferMouse, std::uint32_t, y)
INPUT_EVENT_FIELD(IInputMediaBufferMouse, std::uint8_t, type)
INPUT_EVENT_FIELD(IInputMediaBufferMouse, std::uint32_t, maxX)
INPUT_EVENT_FIELD(IInputMediaBufferMouse, std::uint32_t, maxY)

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
INPUT_EVENT_FIELD(IInputMediaBufferTouch, std::uint8_t, id)
INPUT_EVENT_FIELD(IInputMediaBufferTouch, std::uint32_t, x)
INPUT_EVENT_FIELD(IInputMediaBufferTouch, std::uint32_t, y)
INPUT_EVENT_FIELD(IInputMediaBufferTouch, std::uint8_t, type)

}  // namespace Brindlewave::Swig::input
