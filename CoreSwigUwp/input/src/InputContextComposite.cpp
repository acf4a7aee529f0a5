#include "CoreSwigUwp/input/InputContextComposite.h"

namespace Brindlewave::Swig::input {

namespace {

void* Upcast(void* own) {
    return InputPINVOKE::Call<rows::InputContextComposite_SWIGSmartPtrUpcast>(own);
}

}  // namespace

InputContextComposite::InputContextComposite()
    : SharedLevel(InputPINVOKE::Call<rows::new_InputContextComposite>(), true),
      IInputContext(Upcast(LevelHandle()), true) {}

InputContextComposite::InputContextComposite(void* cPtr, bool cMemoryOwn)
    : SharedLevel(cPtr, cMemoryOwn), IInputContext(Upcast(cPtr), true) {}

InputContextComposite::~InputContextComposite() {
    DisposeNoThrow();
}

void InputContextComposite::setMainInputContext(const IInputContext* mainInputContext) {
    InputPINVOKE::Invoke<rows::InputContextComposite_setMainInputContext>(
        Own(), ProxyBase::getCPtr(mainInputContext));
}

void InputContextComposite::addSecondaryContext(const Text& id, const IInputContext* inputContext) {
    InputPINVOKE::Invoke<rows::InputContextComposite_addSecondaryContext>(
        Own(), NarrowArg(id), ProxyBase::getCPtr(inputContext));
}

void InputContextComposite::removeSecondaryContext(const Text& id) {
    InputPINVOKE::Invoke<rows::InputContextComposite_removeSecondaryContext>(Own(), NarrowArg(id));
}

std::uint16_t InputContextComposite::convertVKCodeToUnicode(std::uint32_t vk) {
    return InputPINVOKE::Invoke<rows::InputContextComposite_convertVKCodeToUnicode>(Own(), vk);
}
std::uint32_t InputContextComposite::mapVK(eVKCodes ctxVK) {
    return InputPINVOKE::Invoke<rows::InputContextComposite_mapVK>(
        Own(), static_cast<std::int32_t>(ctxVK));
}
std::uint32_t InputContextComposite::mapScan(eScanCodes ctxScan) {
    return InputPINVOKE::Invoke<rows::InputContextComposite_mapScan>(
        Own(), static_cast<std::int32_t>(ctxScan));
}
void InputContextComposite::lockSystemMouse() {
    InputPINVOKE::Invoke<rows::InputContextComposite_lockSystemMouse>(Own());
}
void InputContextComposite::unlockSystemMouse(std::int32_t x, std::int32_t y) {
    InputPINVOKE::Invoke<rows::InputContextComposite_unlockSystemMouse__SWIG_0>(Own(), x, y);
}
void InputContextComposite::unlockSystemMouse(std::int32_t x) {
    InputPINVOKE::Invoke<rows::InputContextComposite_unlockSystemMouse__SWIG_1>(Own(), x);
}
void InputContextComposite::unlockSystemMouse() {
    InputPINVOKE::Invoke<rows::InputContextComposite_unlockSystemMouse__SWIG_2>(Own());
}
std::uint32_t InputContextComposite::getSystemMouseSpeed() {
    return InputPINVOKE::Invoke<rows::InputContextComposite_getSystemMouseSpeed>(Own());
}
bool InputContextComposite::screenToInputSurface(Point* point) {
    return InputPINVOKE::InvokeBool<rows::InputContextComposite_screenToInputSurface>(
        Own(), ProxyBase::getCPtr(point));
}
bool InputContextComposite::inputSurfaceToScreen(Point* point) {
    return InputPINVOKE::InvokeBool<rows::InputContextComposite_inputSurfaceToScreen>(
        Own(), ProxyBase::getCPtr(point));
}
bool InputContextComposite::getInputSurfaceRectWithinScreen(Rect* rect) {
    return InputPINVOKE::InvokeBool<rows::InputContextComposite_getInputSurfaceRectWithinScreen>(
        Own(), ProxyBase::getCPtr(rect));
}
void InputContextComposite::setCaptureMouseExclusively() {
    InputPINVOKE::Invoke<rows::InputContextComposite_setCaptureMouseExclusively>(Own());
}
void InputContextComposite::releaseCaptureMouseExclusively() {
    InputPINVOKE::Invoke<rows::InputContextComposite_releaseCaptureMouseExclusively>(Own());
}

void InputContextComposite::Dispose() {
    std::lock_guard lock(Mutex());
    ReleaseLevel();
    IInputContext::Dispose();
}

}  // namespace Brindlewave::Swig::input
