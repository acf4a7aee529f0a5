/*
 * Posts work through BtThreading and watches how it ends. A failure the predicate accepts is
 * announced through an event and replaced by the caller's default value; other failures are
 * rethrown unchanged. The void forms reuse the int path, as BtThreading does.
 */
#include "BluetoothUtils/Threading/BtThreadingExceptionMonitorDecorator.h"

#include <utility>

namespace Brindlewave::Bluetooth::Threading {

BtThreadingExceptionMonitorDecorator::BtThreadingExceptionMonitorDecorator(Predicate predicate)
    : _predicate(std::move(predicate)) {}

// PostAsync is this class's own, so the work is monitored first and just what is still thrown
// afterwards gets reported as a post failure.
void BtThreadingExceptionMonitorDecorator::Post(BtWork<void> run) {
    BtThreading::ObserveFireAndForget(PostAsync(std::move(run)));
}

plat::Task<void> BtThreadingExceptionMonitorDecorator::PostAsync(BtWork<void> run) {
    return BtThreading::DropResult(PostAsync<int>(BtThreading::AsIntWork(std::move(run))));
}

plat::Task<void> BtThreadingExceptionMonitorDecorator::PostOrRunAsync(BtWork<void> run) {
    return BtThreading::DropResult(PostOrRunAsync<int>(BtThreading::AsIntWork(std::move(run))));
}

plat::Task<std::any> BtThreadingExceptionMonitorDecorator::PostAnyAsync(BtWork<std::any> run,
                                                                        std::any defaultValue) {
    return Monitor(BtThreading::PostAsync<std::any>(std::move(run)), std::move(defaultValue));
}

plat::Task<std::any> BtThreadingExceptionMonitorDecorator::PostOrRunAnyAsync(
    BtWork<std::any> run, std::any defaultValue) {
    return Monitor(BtThreading::PostOrRunAsync<std::any>(std::move(run)), std::move(defaultValue));
}

// Covers queued and inline work alike, since it sees just the resulting task.
plat::Task<std::any> BtThreadingExceptionMonitorDecorator::Monitor(plat::Task<std::any> posted,
                                                                   std::any defaultValue) {
    // Carried out of the handler so that the predicate and the event run after the catch block has
    // ended.
    std::exception_ptr failure;
    try {
        co_return co_await posted.ConfigureAwait(false);
    } catch (...) {
        failure = std::current_exception();
    }
    // False means the failure is not one to absorb, so the awaiting caller gets the original
    // exception and no event is raised.
    if (!_predicate(failure)) {
        std::rethrow_exception(failure);
    }
    // Raised before the default value is returned, so the handlers are called before the awaiting
    // caller continues.
    _exceptionOccured.Raise(failure);
    co_return std::move(defaultValue);
}

}  // namespace Brindlewave::Bluetooth::Threading
