/*
 * Sorts exceptions from Bluetooth work into non-fatal ones and fatal RPC ones, by exception type
 * and by HRESULT. Each public test hands one of two shared matchers to
 * ExceptionUtils::HasException, and the "known" test is the union of both.
 */
#include "BluetoothUtils/BtExceptionExtenstions.h"

#include <algorithm>
#include <array>

#include "Common/Errors/ExceptionUtils.h"
#include "plat/Exception.h"

namespace Brindlewave::Bluetooth {

using Errors::ExceptionUtils;

class BtExceptionMatchers {
public:
    // The exception type is checked first, and one of the four listed types is enough whatever its
    // code. Other exceptions count only through their HRESULT.
    static const ExceptionUtils::Matcher& NonFatal() {
        // Built on the first call and shared afterwards, so the returned reference stays valid for
        // later callers.
        static const ExceptionUtils::Matcher matcher = [](const std::exception& ex) {
            if (dynamic_cast<const plat::ObjectDisposedException*>(&ex) != nullptr ||
                dynamic_cast<const plat::ArgumentException*>(&ex) != nullptr ||
                dynamic_cast<const plat::IOException*>(&ex) != nullptr ||
                dynamic_cast<const plat::InvalidOperationException*>(&ex) != nullptr) {
                return true;
            }
            using E = BtExceptionExtenstions;
            static constexpr std::array kCodes{
                E::E_UNEXPECTED,
                E::E_ACCESSDENIED,
                E::E_ABORT,
                E::E_FAIL,
                E::E_KEY_DELETED,
                E::E_CANCELLED,
                E::E_DEVICE_DOESNT_RECOGNIZE_COMMAND,
                E::E_ERROR_DEVICE_NOT_AVAILABLE,
                E::E_RPC_CANTCALLOUT_ININPUTSYNCCAL,
                E::E_RPC_DISCONNECTED,
            };
            const auto code = ExceptionUtils::HResultOf(ex);
            // Either a listed single code or a code within the Bluetooth range matches; both ends
            // of the range are included.
            return std::find(kCodes.begin(), kCodes.end(), code) != kCodes.end() ||
                   (code >= E::E_BLUETOOTH_START && code <= E::E_BLUETOOTH_END);
        };
        return matcher;
    }

    // Goes by the HRESULT alone, with both range ends included, so the exception's C++ type plays
    // no part.
    static const ExceptionUtils::Matcher& FatalRpc() {
        static const ExceptionUtils::Matcher matcher = [](const std::exception& ex) {
            const auto code = ExceptionUtils::HResultOf(ex);
            return code >= BtExceptionExtenstions::E_RPC_START &&
                   code <= BtExceptionExtenstions::E_RPC_END;
        };
        return matcher;
    }
};

bool BtExceptionExtenstions::IsNonFatalBluetoothException(const std::exception_ptr& ex) {
    return ExceptionUtils::HasException(ex, BtExceptionMatchers::NonFatal());
}

bool BtExceptionExtenstions::IsFatalRpcException(const std::exception_ptr& ex) {
    return ExceptionUtils::HasException(ex, BtExceptionMatchers::FatalRpc());
}

// An exception that fits neither group gives false, which callers such as BleScanner::SearchDevice
// use to decide on rethrowing.
bool BtExceptionExtenstions::IsKnownBluetoothException(const std::exception_ptr& ex) {
    return IsNonFatalBluetoothException(ex) || IsFatalRpcException(ex);
}

}  // namespace Brindlewave::Bluetooth
