#pragma once

// How the message and phonebook objects read the core session's answers: an error code's
// value (-1 when the core gave none), the connection state a connect answer means, and the
// failure script's promise rejects with for a data operation.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "CoreSwigUwp/common/error_code.h"
#include "LinkdeckBtPwa/common/ProfileConnState.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"

namespace LinkdeckBtPwa::Obex {

struct CoreAnswers {
    // The core's service errors a connect may answer with.
    static constexpr std::int32_t kAlreadyConnected = 20001;
    static constexpr std::int32_t kConnectionRejected = 20006;

    [[nodiscard]] static std::int32_t ValueOf(const std::shared_ptr<Brindlewave::Swig::common::error_code>& ec) {
        return ec ? ec->value() : -1;
    }

    [[nodiscard]] static common::ProfileConnState ConnectionStateOf(std::int32_t value) noexcept {
        if (value == 0 || value == kAlreadyConnected) {
            return common::ProfileConnState::Connected;
        }
        return value == kConnectionRejected ? common::ProfileConnState::Blocked
                                            : common::ProfileConnState::Disconnected;
    }

    [[nodiscard]] static std::exception_ptr Failure(std::int32_t value) {
        return std::make_exception_ptr(plat::Exception("error :" + std::to_string(value)));
    }

    // A completion that resolves `answer` with the core's value, whatever it is.
    [[nodiscard]] static auto ValueInto(plat::TaskCompletionSource<std::int32_t> answer) {
        return [answer](const std::shared_ptr<Brindlewave::Swig::common::error_code>& ec) {
            (void)answer.TrySetResult(ValueOf(ec));
        };
    }

    // Resolves `answer` with `build()` on value 0, else rejects it with Failure; a throwing
    // `build` rejects it with what it threw.
    template <typename T, typename Build>
    static void Complete(const plat::TaskCompletionSource<T>& answer, std::int32_t value, Build&& build) {
        if (value != 0) {
            (void)answer.TrySetException(Failure(value));
            return;
        }
        try {
            (void)answer.TrySetResult(build());
        } catch (...) {
            (void)answer.TrySetException(std::current_exception());
        }
    }
};

}  // namespace LinkdeckBtPwa::Obex
