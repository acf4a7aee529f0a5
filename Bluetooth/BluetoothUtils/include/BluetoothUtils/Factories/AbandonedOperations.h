#pragma once

// For an open whose wait was abandoned (a time-out, a cancellation, a lost race): the open may
// still succeed later, and nobody would dispose what it yields. DisposeLate observes the open
// and disposes a late result on the thread that completes it; a late failure is logged and
// goes no further.

#include <concepts>
#include <memory>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "plat/Task.h"

namespace Brindlewave::Bluetooth {

template <typename T>
concept LateDisposable = requires(T& value) {
    value.Dispose();
};

class AbandonedOperations {
public:
    AbandonedOperations() = delete;

    template <LateDisposable T>
    static void DisposeLate(plat::Task<std::shared_ptr<T>> opening) {
        (void)Observe<T>(std::move(opening));
    }

private:
    template <typename T>
    static plat::FireAndForget Observe(plat::Task<std::shared_ptr<T>> opening) {
        try {
            const auto late = co_await opening.ConfigureAwait(false);
            if (late) {
                UiCommon::Logger::Log("disposing the result of an abandoned open", "DisposeLate");
                late->Dispose();
            }
        } catch (...) {
            UiCommon::Logger::Log(
                "abandoned open failed: " +
                    Errors::ExceptionUtils::ToStringNoStack(std::current_exception()),
                "DisposeLate");
        }
    }
};

}  // namespace Brindlewave::Bluetooth
