/*
 * Runs posted work on an event loop of its own and keeps a list of the items not yet finished. A
 * post creates an Item, which lists itself in the shared State, travels with the work to the loop
 * and is ended by RunItem or by its own destructor. The serialize flag decides what the caller's
 * task means: the outcome of the work, or merely that it was handed over. WaitForIdle waits on the
 * listed items, and QuitSafely does so before it shuts the loop down, whereas Quit does not wait
 * for them.
 */
#include "CommonUniversal/Threading/DedicatedDispatcher.h"

#include <atomic>
#include <exception>
#include <list>
#include <mutex>
#include <utility>
#include <vector>

#include "Common/Logging/Logger.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/TaskHooks.h"
#include "plat/ThreadNumber.h"

namespace Brindlewave::Threading {
namespace {

using UiCommon::Logger;

// Replaces {0} to {9} by the value at that index: "thread {1}" with values A and B gives "thread
// B". A placeholder with no matching value stays in the text as written; a character below '0'
// wraps to a huge index and so fails the same range check.
[[nodiscard]] std::string Format(std::string_view text, const std::vector<std::string>& values) {
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}') {
            const auto index = static_cast<std::size_t>(text[i + 1] - '0');
            if (index < values.size()) {
                line.append(values[index]);
                i += 2;
                continue;
            }
        }
        line.push_back(text[i]);
    }
    return line;
}

}  // namespace

// Held by shared_ptr from the dispatcher, its items and its suspended coroutines, so an item that
// ends after the dispatcher is gone can still take itself off the list.
struct DedicatedDispatcher::State {
    State(std::string dispatcherName, bool serialize)
        : _name(std::move(dispatcherName)), _serializeInvokationsAndErrorPropagation(serialize) {}

    struct Pending {
        std::uint64_t id;
        plat::Task<void> finished;
    };

    [[nodiscard]] std::string ThreadId() const { return std::to_string(_threadUniqueId.load()); }

    void Remove(std::uint64_t id) {
        std::lock_guard lock(mutex);
        std::erase_if(_pendingTasks, [id](const Pending& pending) { return pending.id == id; });
    }

    const std::string _name;
    const bool _serializeInvokationsAndErrorPropagation;
    // Stays 0 until the first work posted by the constructor has run on the loop, so an early
    // reader can see 0.
    std::atomic<std::int32_t> _threadUniqueId{0};
    std::atomic<std::uint64_t> lastItemId{0};
    std::mutex mutex;  // guards _pendingTasks
    std::list<Pending> _pendingTasks;
};

// One posted work item: its finish signal, listed while pending, and the caller's completion.
// Owned by the work posted to the loop, then by the coroutine running it. However it ends, it
// ends once: run to its end, or destroyed unrun (refused, dropped by a shutdown, or its
// coroutine destroyed by one) like a refused post.
class DedicatedDispatcher::Item {
public:
    explicit Item(std::shared_ptr<State> state) : _state(std::move(state)) {
        _id = _state->lastItemId.fetch_add(1) + 1;
        std::lock_guard lock(_state->mutex);
        _state->_pendingTasks.push_back({_id, _finished.GetTask()});
    }
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;
    ~Item() {
        if (!_ended) {
            End(std::make_exception_ptr(plat::ObjectDisposedException(
                    "The dispatcher has shut down and accepts no more work.")),
                false);
        }
    }

    [[nodiscard]] plat::Task<void> CallerTask() const { return _caller.GetTask(); }
    void CompleteCaller() const { (void)_caller.TrySetResult(); }

    // The work has finished; `failure` is what it threw, if anything.
    void Finished(std::exception_ptr failure) { End(std::move(failure), true); }

private:
    void End(std::exception_ptr failure, bool ran) {
        _ended = true;
        // Unlisted before _finished is signalled, so a waiter that resumes no longer finds this
        // item pending.
        _state->Remove(_id);
        (void)_finished.TrySetResult();
        // When serializing, the caller's task carries the result or the failure. Otherwise that
        // task was completed before the post, so a failure of work that ran goes to the unhandled
        // exception hook, and work that was dropped unrun is not reported.
        if (_state->_serializeInvokationsAndErrorPropagation) {
            if (failure) {
                (void)_caller.TrySetException(std::move(failure));
            } else {
                (void)_caller.TrySetResult();
            }
        } else if (failure && ran) {
            plat::ReportUnhandledException(failure);
        }
    }

    std::shared_ptr<State> _state;
    std::uint64_t _id = 0;
    // Waiters resume on the pool, never inside the item that finishes.
    plat::TaskCompletionSource<void> _finished{
        plat::TaskCreationOptions::RunContinuationsAsynchronously};
    // Unlike _finished, this source does not ask for asynchronous continuations, so the caller's
    // continuation may run inside End.
    plat::TaskCompletionSource<void> _caller{plat::TaskCreationOptions::None};
    bool _ended = false;
};

// Both parameters are taken by value: the coroutine frame then owns them after the posted lambda
// is destroyed, and `work` outlives the suspended call it started.
plat::FireAndForget DedicatedDispatcher::RunItem(std::shared_ptr<Item> item, AsyncAction work) {
    std::exception_ptr failure;
    try {
        co_await StartWork(work);
    } catch (...) {
        failure = std::current_exception();
    }
    item->Finished(failure);
}

DedicatedDispatcher::DedicatedDispatcher(std::string name,
                                         bool serializeInvokationsAndErrorPropagation)
    : _state(std::make_shared<State>(std::move(name), serializeInvokationsAndErrorPropagation)),
      _dispatcher(plat::EventLoop::Start(_state->_name)) {
    _dispatcher->Post([state = _state] {
        state->_threadUniqueId = plat::CurrentThreadNumber();
        Logger::Log(Format("Dispatcher {0} is using thread {1}", {state->_name, state->ThreadId()}),
                    ".ctor");
    });
}

DedicatedDispatcher::~DedicatedDispatcher() {
    (void)_dispatcher->ShutdownNow();
}

bool DedicatedDispatcher::HasThreadAccess() const {
    return _dispatcher->HasThreadAccess();
}

const std::string& DedicatedDispatcher::Name() const noexcept {
    return _state->_name;
}

std::int32_t DedicatedDispatcher::ThreadUniqueId() const noexcept {
    return _state->_threadUniqueId.load();
}

plat::Task<void> DedicatedDispatcher::DoInvoke(Action work) {
    if (!work) {
        return DoInvokeTask({});
    }
    // Wraps plain work as a task that is already complete, so both kinds share one path; an
    // exception from work() leaves through StartWork and is caught in RunItem.
    return DoInvokeTask([work = std::move(work)] {
        work();
        return plat::CompletedTask();
    });
}

plat::Task<void> DedicatedDispatcher::DoInvokeTask(AsyncAction work) {
    // Listed before it is posted: a fast item removes itself, and it must find itself listed.
    auto item = std::make_shared<Item>(_state);
    // Taken before the post, because `item` is moved into the lambda and is null afterwards.
    auto callerTask = item->CallerTask();
    if (!_state->_serializeInvokationsAndErrorPropagation) {
        item->CompleteCaller();
    }
    // Refused, the work and its item are destroyed here: the item ends like a refused post.
    (void)_dispatcher->TryPost(
        [item = std::move(item), work = std::move(work)] { RunItem(item, work); });
    return callerTask;
}

// Work running on this dispatcher must not await this: its own item is in the snapshot and
// finishes only after that work has ended.
plat::Task<void> DedicatedDispatcher::WaitForIdle() {
    const auto state = _state;
    Logger::Log("Begin", "WaitForIdle");
    std::vector<State::Pending> snapshot;
    {
        std::lock_guard lock(state->mutex);
        // Copied so that the lock is not held while waiting, since finishing items need it to
        // remove themselves. Work posted after this point is not waited for.
        snapshot.assign(state->_pendingTasks.begin(), state->_pendingTasks.end());
    }
    for (const auto& pending : snapshot) {
        if (!pending.finished.IsCompleted()) {
            Logger::Log(Format("task id: {0} is waiting for activation, is it deadlocked? "
                               "dispatcher id: {1}",
                               {std::to_string(pending.id), state->ThreadId()}),
                        "WaitForIdle");
        }
        // This signal is only ever set to a result, so failed or dropped work does not make the
        // wait throw.
        co_await pending.finished.ConfigureAwait(false);
    }
    Logger::Log("End", "WaitForIdle");
}

plat::Task<void> DedicatedDispatcher::QuitSafely() {
    const auto state = _state;
    // The loop and the state are held locally because the dispatcher may be destroyed while this
    // coroutine is suspended.
    const auto loop = _dispatcher;
    Logger::Log(Format("Gracefully quitting dispatcher {0} for thread id {1}",
                       {state->_name, state->ThreadId()}),
                "QuitSafely");
    // Resumed anywhere: never on the loop that is shutting down.
    co_await WaitForIdle().ConfigureAwait(false);
    co_await loop->ShutdownGracefully().ConfigureAwait(false);
    Logger::Log(Format("Gracefully quitting dispatcher {0} for thread id {1} done",
                       {state->_name, state->ThreadId()}),
                "QuitSafely");
}

plat::Task<void> DedicatedDispatcher::Quit() {
    const auto state = _state;
    const auto loop = _dispatcher;
    Logger::Log(Format("Forcefully quitting dispatcher {0} for thread id {1}",
                       {state->_name, state->ThreadId()}),
                "Quit");
    co_await loop->ShutdownNow().ConfigureAwait(false);
    Logger::Log(Format("Forcefully quitting dispatcher {0} for thread id {1} done",
                       {state->_name, state->ThreadId()}),
                "Quit");
}

}  // namespace Brindlewave::Threading
