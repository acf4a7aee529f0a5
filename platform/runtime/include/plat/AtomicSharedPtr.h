#pragma once

// A shared_ptr that one thread may replace while others read it.
//
// Same contract as std::atomic<std::shared_ptr<T>> for load, store and exchange, but built on a
// mutex: libstdc++ 12 guards its atomic shared_ptr with a lock bit that ThreadSanitizer cannot
// see, so every swap racing with a read is reported as a data race. A mutex is visible to every
// sanitizer and costs a few nanoseconds uncontended, which suits the slots this guards (the
// installed logger, the default clock, the main dispatcher, singletons): read often, swapped
// rarely.
//
// The pointee is never destroyed under the mutex: `store` and `exchange` move the old value out
// first, so a destructor that reads the slot again cannot deadlock.

#include <memory>
#include <mutex>
#include <utility>

namespace plat {

template <typename T>
class AtomicSharedPtr {
public:
    AtomicSharedPtr() noexcept = default;
    explicit AtomicSharedPtr(std::shared_ptr<T> initial) noexcept : value_(std::move(initial)) {}
    AtomicSharedPtr(const AtomicSharedPtr&) = delete;
    AtomicSharedPtr& operator=(const AtomicSharedPtr&) = delete;

    [[nodiscard]] std::shared_ptr<T> load() const noexcept {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void store(std::shared_ptr<T> desired) noexcept { (void)exchange(std::move(desired)); }

    // Installs `desired` and returns the value it replaced.
    std::shared_ptr<T> exchange(std::shared_ptr<T> desired) noexcept {
        std::lock_guard lock(mutex_);
        value_.swap(desired);
        return desired;
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<T> value_;
};

}  // namespace plat
