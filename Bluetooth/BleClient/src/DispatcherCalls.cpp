#include "DispatcherCalls.h"

#include <atomic>
#include <exception>
#include <future>
#include <memory>

#include "BluetoothUtils/Threading/BtThreading.h"
#include "plat/TaskCompletionSource.h"

namespace Brindlewave::Bluetooth::BleClient::detail {
namespace {

plat::Task<void> RunAndComplete(Brindlewave::Threading::AsyncAction work,
                                plat::TaskCompletionSource<void> done) {
    try {
        co_await work();
        (void)done.TrySetResult();
    } catch (...) {
        (void)done.TrySetException(std::current_exception());
    }
}

// A dispatcher that refused the work never runs it: its own failure decides the outcome.
plat::FireAndForget ForwardRefusal(plat::Task<void> invocation,
                                   std::function<void(std::exception_ptr)> fail) {
    try {
        co_await invocation.ConfigureAwait(false);
    } catch (...) {
        fail(std::current_exception());
    }
}

}  // namespace

plat::Task<void> RunOn(Brindlewave::Threading::IDispatcher& dispatcher,
                       Brindlewave::Threading::AsyncAction work) {
    if (dispatcher.HasThreadAccess()) {
        return work();
    }
    plat::TaskCompletionSource<void> done;
    auto run = [work = std::move(work), done]() {
        return RunAndComplete(work, done);
    };
    ForwardRefusal(dispatcher.InvokeAsync(Brindlewave::Threading::AsyncAction(std::move(run))),
                   [done](std::exception_ptr refusal) { (void)done.TrySetException(refusal); });
    return done.GetTask();
}

void RunBlocking(Brindlewave::Threading::IDispatcher& dispatcher,
                 const Brindlewave::Threading::Action& work) {
    if (dispatcher.HasThreadAccess()) {
        work();
        return;
    }
    struct Outcome {
        std::promise<void> promise;
        std::atomic<bool> decided{false};
        void Finish(std::exception_ptr failure) {
            if (decided.exchange(true)) {
                return;
            }
            if (failure) {
                promise.set_exception(std::move(failure));
            } else {
                promise.set_value();
            }
        }
    };
    auto outcome = std::make_shared<Outcome>();
    auto finished = outcome->promise.get_future();
    auto run = [work, outcome]() {
        try {
            work();
            outcome->Finish(nullptr);
        } catch (...) {
            outcome->Finish(std::current_exception());
        }
    };
    ForwardRefusal(dispatcher.InvokeAsync(Brindlewave::Threading::Action(std::move(run))),
                   [outcome](std::exception_ptr refusal) { outcome->Finish(std::move(refusal)); });
    finished.get();
}

void WaitBlocking(const plat::Task<void>& task) {
    auto outcome = std::make_shared<std::promise<void>>();
    auto finished = outcome->get_future();
    [](plat::Task<void> awaited, std::shared_ptr<std::promise<void>> done) -> plat::FireAndForget {
        std::exception_ptr failure;
        try {
            co_await awaited.ConfigureAwait(false);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            done->set_exception(failure);
        } else {
            done->set_value();
        }
    }(task, outcome);
    finished.get();
}

void Queue(Brindlewave::Threading::IDispatcher& dispatcher, Brindlewave::Threading::Action work) {
    Threading::BtThreading::ObserveFireAndForget(dispatcher.InvokeAsync(std::move(work)));
}

}  // namespace Brindlewave::Bluetooth::BleClient::detail
