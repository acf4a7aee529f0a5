#include "CoreSwigUwp/input/HIDEventsPacker.h"

namespace Brindlewave::Swig::input {

namespace {

void* NewShare(const common::KVStore* context, const InputFormat* fmt, bool prependPathCode) {
    return InputPINVOKE::Call<rows::new_HIDEventsPacker__SWIG_0>(
        ProxyBase::getCPtr(context), ProxyBase::getCPtr(fmt),
        static_cast<std::int32_t>(prependPathCode));
}
void* NewShare(const common::KVStore* context, const InputFormat* fmt) {
    return InputPINVOKE::Call<rows::new_HIDEventsPacker__SWIG_1>(ProxyBase::getCPtr(context),
                                                                 ProxyBase::getCPtr(fmt));
}

}  // namespace

// The core's failure is taken once both shares are held, so a throw releases them.
HIDEventsPacker::HIDEventsPacker(const common::KVStore* context, const InputFormat* fmt,
                                 bool prependPathCode)
    : HIDEventsPacker(Overrides{}, context, fmt, prependPathCode) {}
HIDEventsPacker::HIDEventsPacker(const common::KVStore* context, const InputFormat* fmt)
    : HIDEventsPacker(Overrides{}, context, fmt) {}
HIDEventsPacker::HIDEventsPacker(Overrides overrides, const common::KVStore* context,
                                 const InputFormat* fmt, bool prependPathCode)
    : ElementLevel(NewShare(context, fmt, prependPathCode), overrides) {
    InputPINVOKE::CheckAfter<rows::new_HIDEventsPacker__SWIG_0>();
}
HIDEventsPacker::HIDEventsPacker(Overrides overrides, const common::KVStore* context,
                                 const InputFormat* fmt)
    : ElementLevel(NewShare(context, fmt), overrides) {
    InputPINVOKE::CheckAfter<rows::new_HIDEventsPacker__SWIG_1>();
}

template <class Dispatching, class Explicit, class... A>
void HIDEventsPacker::Run(std::size_t slot, A... args) {
    if (OverriddenSlots()[slot]) {
        InputPINVOKE::Invoke<Explicit>(OwnCPtr(), args...);
    } else {
        InputPINVOKE::Invoke<Dispatching>(OwnCPtr(), args...);
    }
}

void HIDEventsPacker::start() {
    Run<rows::HIDEventsPacker_start, rows::HIDEventsPacker_startSwigExplicitHIDEventsPacker>(1);
}
void HIDEventsPacker::stop() {
    Run<rows::HIDEventsPacker_stop, rows::HIDEventsPacker_stopSwigExplicitHIDEventsPacker>(2);
}
void HIDEventsPacker::registerTarget(Element target) {
    Run<rows::HIDEventsPacker_registerTarget,
        rows::HIDEventsPacker_registerTargetSwigExplicitHIDEventsPacker>(
        5, ProxyBase::getCPtr(target.get()));
}
void HIDEventsPacker::onFrame(Buffer buffer) {
    Run<rows::HIDEventsPacker_onFrame, rows::HIDEventsPacker_onFrameSwigExplicitHIDEventsPacker>(
        6, ProxyBase::getCPtr(buffer.get()));
}

}  // namespace Brindlewave::Swig::input
