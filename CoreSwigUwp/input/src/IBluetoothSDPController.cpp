#include "CoreSwigUwp/input/IBluetoothSDPController.h"

#include "plat/Exception.h"

namespace Brindlewave::Swig::input {

namespace {

Text TextOf(const char* text) {
    return text == nullptr ? Text{} : Text{text};
}

}  // namespace

IBluetoothSDPController::IBluetoothSDPController()
    : OwnedProxy(InputPINVOKE::Call<rows::new_IBluetoothSDPController>(), true) {
    director_.ConnectTo(CPtr(), false);
}

IBluetoothSDPController::IBluetoothSDPController(Overrides overrides)
    : OwnedProxy(InputPINVOKE::Call<rows::new_IBluetoothSDPController>(), true),
      overrides_(overrides) {}

IBluetoothSDPController::~IBluetoothSDPController() {
    DisposeNoThrow();
}

void IBluetoothSDPController::ConnectSlots() {
    std::weak_ptr<IBluetoothSDPController> weak = weak_from_this();
    const auto plain = [weak](std::int32_t (IBluetoothSDPController::*op)()) {
        return [weak, op]() -> std::int32_t {
            const auto self = weak.lock();
            return self ? ((*self).*op)() : 0;
        };
    };
    if (overrides_[0]) {
        director_.Bind<0>(plain(&IBluetoothSDPController::start));
    }
    if (overrides_[1]) {
        director_.Bind<1>(plain(&IBluetoothSDPController::stop));
    }
    if (overrides_[2]) {
        director_.Bind<2>([weak](const char* serviceName, const char* description,
                                 const char* provider, std::int16_t subclass,
                                 const std::uint8_t* descData,
                                 std::int32_t descDataSize) -> std::int32_t {
            // Exactly the count the core gave, never more: none for a negative count or a
            // null address.
            Bytes bytes;
            if (descData != nullptr && descDataSize > 0) {
                bytes.assign(descData, descData + descDataSize);
            }
            const auto self = weak.lock();
            return self ? self->addHIDDeviceRecord(TextOf(serviceName), TextOf(description),
                                                   TextOf(provider), subclass, bytes,
                                                   descDataSize)
                        : 0;
        });
    }
    if (overrides_[3]) {
        director_.Bind<3>(plain(&IBluetoothSDPController::removeHIDDeviceRecord));
    }
    std::lock_guard lock(Mutex());
    director_.ConnectTo(CPtr());
}

std::int32_t IBluetoothSDPController::start() {
    return InputPINVOKE::Invoke<rows::IBluetoothSDPController_start>(CPtr());
}

std::int32_t IBluetoothSDPController::stop() {
    return InputPINVOKE::Invoke<rows::IBluetoothSDPController_stop>(CPtr());
}

std::int32_t IBluetoothSDPController::addHIDDeviceRecord(const Text& serviceName,
                                                         const Text& description,
                                                         const Text& provider,
                                                         std::int16_t subclass,
                                                         const Bytes& descData,
                                                         std::int32_t descDataSize) {
    if (descDataSize < 0 || static_cast<std::size_t>(descDataSize) > descData.size()) {
        throw plat::ArgumentOutOfRangeException(
            "The descriptor's size must lie within its array.", "descDataSize", nullptr);
    }
    return InputPINVOKE::Invoke<rows::IBluetoothSDPController_addHIDDeviceRecord>(
        CPtr(), NarrowArg(serviceName), NarrowArg(description), NarrowArg(provider), subclass,
        descData.data(), descDataSize);
}

std::int32_t IBluetoothSDPController::removeHIDDeviceRecord() {
    return InputPINVOKE::Invoke<rows::IBluetoothSDPController_removeHIDDeviceRecord>(CPtr());
}

void IBluetoothSDPController::Dispose() {
    std::lock_guard lock(Mutex());
    director_.DisconnectFrom(CPtr());
    OwnedProxy::Dispose();
}

}  // namespace Brindlewave::Swig::input
