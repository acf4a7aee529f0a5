#pragma once

// Tells known Bluetooth failures from program faults. Bluetooth code catches only what
// IsKnownBluetoothException accepts and lets everything else propagate.
//
// Each predicate tests an aggregate through its flattened inner failures (true when any one
// matches; the aggregate itself is not tested) and any other failure alone (its inner
// failure is not examined). Null is no failure and matches nothing.

#include <cstdint>
#include <exception>

namespace Brindlewave::Bluetooth {

class BtExceptionExtenstions {
public:
    BtExceptionExtenstions() = delete;

    // Object-disposed, argument, I/O and invalid-operation failures (with their subclasses),
    // the listed platform codes, and the Bluetooth ATT range.
    [[nodiscard]] static bool IsNonFatalBluetoothException(const std::exception_ptr& ex);
    // The platform's RPC run-time errors: the Bluetooth service itself is in trouble.
    [[nodiscard]] static bool IsFatalRpcException(const std::exception_ptr& ex);
    [[nodiscard]] static bool IsKnownBluetoothException(const std::exception_ptr& ex);

private:
    friend class BtExceptionMatchers;

    static constexpr std::int32_t E_UNEXPECTED = static_cast<std::int32_t>(0x8000FFFF);
    static constexpr std::int32_t E_ABORT = static_cast<std::int32_t>(0x80004004);
    static constexpr std::int32_t E_FAIL = static_cast<std::int32_t>(0x80004005);
    static constexpr std::int32_t E_DEVICE_DOESNT_RECOGNIZE_COMMAND =
        static_cast<std::int32_t>(0x80070016);
    static constexpr std::int32_t E_BLUETOOTH_START = static_cast<std::int32_t>(0x80650001);
    static constexpr std::int32_t E_BLUETOOTH_END = static_cast<std::int32_t>(0x80651000);
    static constexpr std::int32_t E_ERROR_DEVICE_NOT_AVAILABLE =
        static_cast<std::int32_t>(0x800710DF);
    static constexpr std::int32_t E_CANCELLED = static_cast<std::int32_t>(0x800704C7);
    static constexpr std::int32_t E_KEY_DELETED = static_cast<std::int32_t>(0x800703FA);
    static constexpr std::int32_t E_RPC_CANTCALLOUT_ININPUTSYNCCAL =
        static_cast<std::int32_t>(0x8001010D);
    static constexpr std::int32_t E_RPC_DISCONNECTED = static_cast<std::int32_t>(0x80010108);
    static constexpr std::int32_t E_ACCESSDENIED = static_cast<std::int32_t>(0x80070005);
    static constexpr std::int32_t E_RPC_START = static_cast<std::int32_t>(0x800706A4);
    static constexpr std::int32_t E_RPC_END = static_cast<std::int32_t>(0x800707CF);
};

}  // namespace Brindlewave::Bluetooth
