#pragma once

// How the LE client hands work to a dispatcher that may or may not be the calling thread's.

#include <functional>

#include "Common/Threading/IDispatcher.h"
#include "plat/Task.h"

namespace Brindlewave::Bluetooth::BleClient::detail {

// Completes as `operation` does, on the context current at the call: platform tasks may
// complete on a thread of their own, and the helpers that race them complete inline there.
template <typename T>
[[nodiscard]] plat::Task<T> OnCallerContext(plat::Task<T> operation) {
    co_return co_await operation;
}

// Runs `work` on `dispatcher` and completes with its outcome. On the dispatcher's own thread
// it starts inline, up to its first suspension. A refused post fails the task with the
// dispatcher's failure.
[[nodiscard]] plat::Task<void> RunOn(Brindlewave::Threading::IDispatcher& dispatcher,
                                     Brindlewave::Threading::AsyncAction work);

// Runs `work` on `dispatcher` and blocks the calling thread until it has run, passing its
// failure on; inline on the dispatcher's own thread, which never waits for itself.
void RunBlocking(Brindlewave::Threading::IDispatcher& dispatcher,
                 const Brindlewave::Threading::Action& work);

// Blocks the calling thread until `task` completes, passing its failure on. Never on the
// thread that must complete it.
void WaitBlocking(const plat::Task<void>& task);

// Queues `work` on `dispatcher` without waiting; a failure is logged at err and reported.
void Queue(Brindlewave::Threading::IDispatcher& dispatcher, Brindlewave::Threading::Action work);

}  // namespace Brindlewave::Bluetooth::BleClient::detail
