#pragma once

// Telling a caught failure's kind after the catch block, where coroutines may await again.

#include <exception>

namespace Brindlewave::Bluetooth::BleClient::detail {

// True when `failure` is an E (or derives from it).
template <typename E>
[[nodiscard]] bool Is(const std::exception_ptr& failure) noexcept {
    if (!failure) {
        return false;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace Brindlewave::Bluetooth::BleClient::detail
