#pragma once

// Posts through BtThreading and swallows the failures that a predicate picks: the post then
// completes with the result type's default value (0, false, null) after `ExceptionOccured`
// was raised with the failure, on the thread that observed it. Other failures pass unchanged
// and raise nothing. A handler that throws fails the post with its own failure.
//
// Post (fire and forget) goes through this class's PostAsync, so a picked failure is
// swallowed there too; any other failure is logged and reported as BtThreading::Post does.

#include <any>
#include <exception>
#include <functional>

#include "BluetoothUtils/Threading/IBtThreading.h"
#include "plat/Event.h"

namespace Brindlewave::Bluetooth::Threading {

class BtThreadingExceptionMonitorDecorator final : public IBtThreading {
public:
    using Predicate = std::function<bool(const std::exception_ptr&)>;

    explicit BtThreadingExceptionMonitorDecorator(Predicate predicate);

    // Handlers may be added and removed from any thread.
    [[nodiscard]] plat::Event<const std::exception_ptr&>& ExceptionOccured() noexcept {
        return _exceptionOccured;
    }

    void Post(BtWork<void> run) override;
    [[nodiscard]] plat::Task<void> PostAsync(BtWork<void> run) override;
    [[nodiscard]] plat::Task<void> PostOrRunAsync(BtWork<void> run) override;
    using IBtThreading::PostAsync;
    using IBtThreading::PostOrRunAsync;

protected:
    [[nodiscard]] plat::Task<std::any> PostAnyAsync(BtWork<std::any> run,
                                                    std::any defaultValue) override;
    [[nodiscard]] plat::Task<std::any> PostOrRunAnyAsync(BtWork<std::any> run,
                                                         std::any defaultValue) override;

private:
    // Ends `posted` with `defaultValue` when the predicate accepts its failure.
    [[nodiscard]] plat::Task<std::any> Monitor(plat::Task<std::any> posted, std::any defaultValue);

    plat::Event<const std::exception_ptr&> _exceptionOccured;
    const Predicate _predicate;
};

}  // namespace Brindlewave::Bluetooth::Threading
