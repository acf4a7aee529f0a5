#pragma once

// An allocator for small objects made and dropped one at a time at a high rate (the lock's
// grants): each thread keeps the last block of each type it freed and hands it to its next
// allocation, instead of a trip through malloc.
//
// Blocks are ordinary heap blocks, so one may be freed on any thread. A thread's kept block
// goes back to the heap when the thread ends, and a block freed on that thread later still
// (by a thread-local object that goes after) goes straight back too. Under AddressSanitizer
// a kept block stays poisoned until it is handed out again, so a use after free still shows.

#include <cstddef>
#include <memory>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace Brindlewave::Tasks {

template <typename T>
class ThreadSpareAllocator {
public:
    using value_type = T;

    ThreadSpareAllocator() noexcept = default;
    template <typename U>
    ThreadSpareAllocator(const ThreadSpareAllocator<U>&) noexcept {}  // NOLINT: rebinding

    [[nodiscard]] T* allocate(std::size_t n) {
        if (n == 1 && tSpare.block != nullptr) {
            T* block = std::exchange(tSpare.block, nullptr);
            Unpoison(block);
            return block;
        }
        return std::allocator<T>().allocate(n);
    }

    void deallocate(T* block, std::size_t n) noexcept {
        if (n == 1 && tSpare.block == nullptr && !tSpare.closed) {
            KeepUntilThreadExit();
            Poison(block);
            tSpare.block = block;
            return;
        }
        std::allocator<T>().deallocate(block, n);
    }

    friend bool operator==(const ThreadSpareAllocator&, const ThreadSpareAllocator&) noexcept {
        return true;
    }

private:
    // Trivially destructible, so it stays readable while the thread's other objects go.
    struct Spare {
        T* block;
        bool closed;  // the thread is ending: nothing more is kept
    };

    // Made on the thread's first kept block, so that it goes before any thread-local object
    // made earlier, which may still free blocks as it goes.
    class Closer {
    public:
        Closer() noexcept = default;
        Closer(const Closer&) = delete;
        Closer& operator=(const Closer&) = delete;
        ~Closer() {
            if (T* block = std::exchange(tSpare.block, nullptr)) {
                Unpoison(block);
                std::allocator<T>().deallocate(block, 1);
            }
            tSpare.closed = true;
        }
    };

    static void KeepUntilThreadExit() noexcept {
        thread_local Closer closer;
        (void)closer;
    }

    static void Poison([[maybe_unused]] T* block) noexcept {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_POISON_MEMORY_REGION(block, sizeof(T));
#endif
    }
    static void Unpoison([[maybe_unused]] T* block) noexcept {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_UNPOISON_MEMORY_REGION(block, sizeof(T));
#endif
    }

    static constinit thread_local inline Spare tSpare{};
};

}  // namespace Brindlewave::Tasks
