#pragma once

// A lazily created, replaceable single instance of T.
//
// The first `Instance()` that finds no instance creates one with T's default constructor and
// keeps it; later reads return that one until `SetInstance` replaces it. A T whose constructor
// is not public befriends `Brindlewave::Patterns::Singleton<T>`.
//
// Thread safety: reads and replacement are safe from any thread. Creation happens under a
// mutex and is re-checked there, so first reads racing on several threads still create exactly
// one instance. Readers hold a shared_ptr, so an instance replaced while in use lives until its
// last reader lets go.

#include <memory>
#include <mutex>
#include <utility>

#include "plat/AtomicSharedPtr.h"

namespace Brindlewave::Patterns {

template <typename T>
class Singleton {
public:
    Singleton() = delete;

    // The instance; created on first use. Never null. A failure of T's constructor reaches the
    // caller and leaves no instance, so the next read tries again.
    [[nodiscard]] static std::shared_ptr<T> Instance() {
        if (auto existing = instance_.load()) {
            return existing;
        }
        std::lock_guard lock(creationMutex_);
        if (auto existing = instance_.load()) {
            return existing;
        }
        // Not make_shared: T's constructor may be private, reachable only through friendship.
        std::shared_ptr<T> created(new T());
        instance_.store(created);
        return created;
    }

    // Replaces the instance; null lets the next read create a fresh one.
    static void SetInstance(std::shared_ptr<T> instance) {
        std::lock_guard lock(creationMutex_);
        instance_.store(std::move(instance));
    }

private:
    static inline plat::AtomicSharedPtr<T> instance_{};
    static inline std::mutex creationMutex_{};
};

}  // namespace Brindlewave::Patterns
