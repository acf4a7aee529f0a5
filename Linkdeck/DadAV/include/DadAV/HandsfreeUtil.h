#pragma once

// Helpers shared by the hands-free classes.

#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "Common/Tasks/TaskCancellationExtensions.h"
#include "plat/Cancellation.h"
#include "plat/Clock.h"
#include "plat/Task.h"
#include "plat/TaskCombinators.h"
#include "plat/devices/DeviceEnumeration.h"

namespace DadAV {

class HandsfreeUtil {
public:
    HandsfreeUtil() = delete;

    // The hold-back and settle waits are cancellation sources kept in optional fields; this
    // ends one. A held source is canceled and cleared, and the line "Token canceled and
    // disposed for <caller's tag>.<member>()" is logged; an empty field does nothing and logs
    // nothing. Call it on the thread that owns the field.
    static void DisposeToken(std::optional<plat::CancellationTokenSource>& source,
                             std::string_view member,
                             std::source_location file = std::source_location::current());

    // Whether this Windows build has the phone-line features text replies need: build 19042
    // or later, or 19041 from revision 546. Worked out once per version in force, so a test's
    // scoped version is honoured.
    [[nodiscard]] static bool IsTriggerSupported();
    static constexpr std::uint64_t MIN_FIXED_BUILD = 19042;
    static constexpr std::uint64_t MAX_BUGGY_BUILD = 19041;
    static constexpr std::uint64_t TRIGGERS_REVISION = 546;

    // The phone's phone-line transport device among the devices `filter` selects: the one
    // whose id is `deviceId`, or else (when `deviceId` is the phone's Bluetooth device,
    // `isBtAddress`) the first that shares the Bluetooth device's container. Each of the two
    // lookups is bounded by `timeout` on its own. None when nothing matches, a lookup timed
    // out or failed; each case is logged.
    [[nodiscard]] static plat::Task<std::optional<std::string>> FindHandsfreeDeviceId(
        std::string filter, std::string deviceId, bool isBtAddress, plat::Duration timeout,
        std::shared_ptr<plat::devices::IDeviceEnumeration> enumeration =
            plat::devices::Enumeration(),
        std::shared_ptr<plat::IClock> clock = plat::DefaultClock());

    // The operation's outcome, or none when `timeout` passes first on `clock`; the operation
    // is then left to finish on its own, its failure observed.
    template <typename T>
    [[nodiscard]] static plat::Task<std::optional<T>> WithTimeout(
        plat::Task<T> operation, std::shared_ptr<plat::IClock> clock, plat::Duration timeout);

private:
    template <typename T>
    static plat::Task<bool> Finished(plat::Task<T> operation) {
        try {
            (void)co_await operation;
        } catch (...) {
            // Only the finishing counts here; the caller reads the outcome.
        }
        co_return true;
    }
    static plat::Task<bool> Elapsed(plat::Task<void> delay);
};

template <typename T>
plat::Task<std::optional<T>> HandsfreeUtil::WithTimeout(plat::Task<T> operation,
                                                        std::shared_ptr<plat::IClock> clock,
                                                        plat::Duration timeout) {
    plat::CancellationTokenSource wait;
    std::vector<plat::Task<bool>> racing{Finished(operation),
                                         Elapsed(clock->Delay(timeout, wait.Token()))};
    const auto first = co_await plat::WhenAny(std::move(racing));
    const bool finished = co_await first;
    if (!finished) {
        Brindlewave::Tasks::TaskCancellationExtensions::IgnoreUnawaitedTask(operation);
        co_return std::nullopt;
    }
    wait.Cancel();
    co_return co_await operation;
}

}  // namespace DadAV
