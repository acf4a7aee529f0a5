#pragma once

// Runs asynchronous jobs one after another, in the order they were queued, and lets a request
// merge into a job of the same name that has not started yet, so that a burst of equivalent
// requests ("save the file") collapses into one run.
//
// Ownership: a queue must be owned by a std::shared_ptr (std::make_shared); the worker loop
// holds it until the queue has run empty. Queueing on a queue that is not shared-owned throws
// plat::InvalidOperationException.
//
// Threads: any thread may queue. The head item is the one running; every change of the item
// list happens under one mutex, which is never held while a job runs, while a result is
// completed or while OnAllCompleted is raised. The worker loop starts inside the queueing call
// that turns the empty queue into one item (after that call released the mutex), runs the
// first job on that caller's thread, and continues wherever the jobs' awaits resume. Only that
// transition starts a loop, and the loop decides under the mutex whether it ends, so two
// loops never run at once.
//
// Results complete inline: a caller's continuation may run inside the worker loop before the
// next job starts. A job may queue further jobs (they run after it), but must not wait for a
// later job of the same queue: that job only starts once this one has finished.

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "LinkdeckPwa/AlternatePushChannel/QueuedItem.h"
#include "plat/Event.h"
#include "plat/Exception.h"
#include "plat/Task.h"

namespace AlternatePushChannel::Library {

template <typename T>
class SimpleAsyncWorkerQueue : public std::enable_shared_from_this<SimpleAsyncWorkerQueue<T>> {
public:
    using WorkerFunction = std::function<plat::Task<T>()>;

    SimpleAsyncWorkerQueue() = default;
    SimpleAsyncWorkerQueue(const SimpleAsyncWorkerQueue&) = delete;
    SimpleAsyncWorkerQueue& operator=(const SimpleAsyncWorkerQueue&) = delete;
    virtual ~SimpleAsyncWorkerQueue() = default;

    // Raised by the worker loop, on its thread, each time the queue has run empty; the
    // argument is the queue. A handler that throws ends the loop's raise; the failure goes to
    // the process's unhandled-exception hook.
    plat::Event<SimpleAsyncWorkerQueue&> OnAllCompleted;

    // True while at least one job is queued, running or waiting.
    [[nodiscard]] bool IsRunning() const {
        std::lock_guard lock(mutex_);
        return !items_.empty();
    }

    // Queues `workerFunction` behind every queued job; the task completes with its outcome.
    // Throws plat::ArgumentNullException ("workerFunction") for an empty function.
    plat::Task<T> QueueAsync(WorkerFunction workerFunction) {
        CheckFunction(workerFunction);
        return Append(std::nullopt, std::move(workerFunction));
    }

    // Carries the request with the first job named `mergeIdentifier` (ordinal comparison) that
    // has not started, replacing that job's function with `workerFunction` (the job keeps its
    // place); with `allowMergeWithAlreadyStarted`, a running job of that name carries it as is
    // and nothing is queued. Otherwise queues a new job of that name. The task completes with
    // the outcome of the job that carries the request.
    // Throws plat::ArgumentNullException ("mergeIdentifier", "workerFunction") for a missing
    // identifier or an empty function.
    plat::Task<T> QueueOrMergeAsync(const std::optional<std::string>& mergeIdentifier,
                                    WorkerFunction workerFunction,
                                    bool allowMergeWithAlreadyStarted) {
        if (!mergeIdentifier) {
            throw plat::ArgumentNullException("Value cannot be null. (Parameter 'mergeIdentifier')",
                                              "mergeIdentifier", nullptr);
        }
        CheckFunction(workerFunction);
        {
            std::lock_guard lock(mutex_);
            if (allowMergeWithAlreadyStarted && !items_.empty() &&
                items_.front()->MergeIdentifier == mergeIdentifier) {
                return items_.front()->TaskCompletionSource.GetTask();
            }
            for (auto waiting = std::next(items_.begin(), items_.empty() ? 0 : 1);
                 waiting != items_.end(); ++waiting) {
                if ((*waiting)->MergeIdentifier == mergeIdentifier) {
                    (*waiting)->WorkerFunction = std::move(workerFunction);
                    return (*waiting)->TaskCompletionSource.GetTask();
                }
            }
        }
        return Append(mergeIdentifier, std::move(workerFunction));
    }

protected:
    // The worker loop: runs the head job, completes its result, removes it, and goes on while
    // jobs are left; then raises OnAllCompleted. Started by the queueing calls only.
    static plat::Task<void> Start(std::shared_ptr<SimpleAsyncWorkerQueue> self) {
        for (;;) {
            std::shared_ptr<Item> head;
            WorkerFunction work;
            {
                std::lock_guard lock(self->mutex_);
                head = self->items_.front();
                work = head->WorkerFunction;
            }
            std::optional<T> value;
            std::exception_ptr failure;
            try {
                auto running = Invoke(work);
                value.emplace(co_await running);
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                head->TaskCompletionSource.TrySetException(failure);
            } else {
                head->TaskCompletionSource.TrySetResult(std::move(*value));
            }
            bool empty = false;
            {
                std::lock_guard lock(self->mutex_);
                self->items_.pop_front();
                empty = self->items_.empty();
            }
            if (empty) {
                break;
            }
        }
        self->OnAllCompleted.Raise(*self);
    }

private:
    using Item = QueuedItem<T>;

    static void CheckFunction(const WorkerFunction& workerFunction) {
        if (!workerFunction) {
            throw plat::ArgumentNullException("Value cannot be null. (Parameter 'workerFunction')",
                                              "workerFunction", nullptr);
        }
    }

    // A job whose function throws, or hands back no task, fails like one whose task faults.
    static plat::Task<T> Invoke(const WorkerFunction& work) {
        auto task = work();
        if (!task.IsValid()) {
            throw plat::InvalidOperationException("The worker function returned no task.");
        }
        return task;
    }

    plat::Task<T> Append(std::optional<std::string> mergeIdentifier, WorkerFunction work) {
        auto self = this->weak_from_this().lock();
        if (!self) {
            throw plat::InvalidOperationException(
                "A worker queue must be owned by a std::shared_ptr.");
        }
        auto item = std::make_shared<Item>();
        item->MergeIdentifier = std::move(mergeIdentifier);
        item->WorkerFunction = std::move(work);
        auto result = item->TaskCompletionSource.GetTask();
        bool first = false;
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(item));
            first = items_.size() == 1;
        }
        if (first) {
            plat::Detach(Start(std::move(self)));
        }
        return result;
    }

    mutable std::mutex mutex_;
    std::deque<std::shared_ptr<Item>> items_;
};

}  // namespace AlternatePushChannel::Library
