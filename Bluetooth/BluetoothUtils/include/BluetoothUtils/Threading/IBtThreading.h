#pragma once

// The Bluetooth thread's posting operations as an interface, for components that take their
// Bluetooth thread from outside (hands-free calling takes a monitoring decorator). The
// operations mean what BtThreading's operations of the same names mean.
//
// The generic forms are templates over two virtual operations that carry the result as
// std::any, together with the result type's default value (for decorators that swallow a
// failure). Results must therefore be copyable.

#include <any>
#include <functional>
#include <utility>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "plat/Task.h"

namespace Brindlewave::Bluetooth {

class IBtThreading {
public:
    IBtThreading() = default;
    IBtThreading(const IBtThreading&) = delete;
    IBtThreading& operator=(const IBtThreading&) = delete;
    virtual ~IBtThreading() = default;

    virtual void Post(Threading::BtWork<void> run) = 0;
    [[nodiscard]] virtual plat::Task<void> PostAsync(Threading::BtWork<void> run) = 0;
    template <typename T>
    [[nodiscard]] plat::Task<T> PostAsync(Threading::BtWork<T> run) {
        return Unerase<T>(PostAnyAsync(Erase<T>(std::move(run)), std::any(T{})));
    }
    [[nodiscard]] virtual plat::Task<void> PostOrRunAsync(Threading::BtWork<void> run) = 0;
    template <typename T>
    [[nodiscard]] plat::Task<T> PostOrRunAsync(Threading::BtWork<T> run) {
        return Unerase<T>(PostOrRunAnyAsync(Erase<T>(std::move(run)), std::any(T{})));
    }

protected:
    // `defaultValue` is the result type's T{}, for an implementation that ends a post with
    // the default value instead of its failure.
    [[nodiscard]] virtual plat::Task<std::any> PostAnyAsync(Threading::BtWork<std::any> run,
                                                            std::any defaultValue) = 0;
    [[nodiscard]] virtual plat::Task<std::any> PostOrRunAnyAsync(Threading::BtWork<std::any> run,
                                                                 std::any defaultValue) = 0;

private:
    template <typename T>
    static plat::Task<std::any> ToAny(plat::Task<T> typed) {
        co_return std::any(co_await typed.ConfigureAwait(false));
    }
    template <typename T>
    static plat::Task<T> FromAny(plat::Task<std::any> erased) {
        co_return std::any_cast<T>(co_await erased.ConfigureAwait(false));
    }
    template <typename T>
    static Threading::BtWork<std::any> Erase(Threading::BtWork<T> run) {
        return [run = std::move(run)]() {
            return ToAny<T>(run());
        };
    }
    template <typename T>
    static plat::Task<T> Unerase(plat::Task<std::any> erased) {
        return FromAny<T>(std::move(erased));
    }
};

}  // namespace Brindlewave::Bluetooth
