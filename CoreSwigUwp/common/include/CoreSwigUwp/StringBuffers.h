#pragma once

// The buffers in which the core returns strings. The core makes each one by calling the
// module's string callback, which allocates it here; the bridge reads it and frees it here,
// exactly once. The allocator is swappable so tests can count.

#include <atomic>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "CoreSwigUwp/Text.h"

namespace Brindlewave::Swig {

struct StringAllocator {
    void* (*allocate)(std::size_t bytes) = nullptr;
    void (*free)(void* buffer) = nullptr;
};

// The allocator in use (malloc/free unless replaced).
[[nodiscard]] const StringAllocator& CurrentStringAllocator() noexcept;
// Installs `allocator` (which must outlive its use) and returns the previous one. Only swap
// while no buffer is outstanding.
const StringAllocator& SetStringAllocator(const StringAllocator& allocator) noexcept;

// Copies of a core text in a new buffer; null for null (the module's string callbacks).
[[nodiscard]] char* DuplicateNarrow(const char* text) noexcept;
[[nodiscard]] char16_t* DuplicateWide(const char16_t* text) noexcept;

// Owns one returned buffer and frees it on destruction unless taken.
template <class Char>
class StringBuffer {
public:
    explicit StringBuffer(Char* buffer) noexcept : buffer_(buffer) {}
    StringBuffer(const StringBuffer&) = delete;
    StringBuffer& operator=(const StringBuffer&) = delete;
    ~StringBuffer() { Free(); }

    // The text (none for a null buffer); frees the buffer.
    [[nodiscard]] Text Take() {
        if (buffer_ == nullptr) {
            return std::nullopt;
        }
        Text text;
        if constexpr (std::is_same_v<Char, char>) {
            text.emplace(buffer_);
        } else {
            text.emplace(FromUtf16(buffer_));
        }
        Free();
        return text;
    }

private:
    void Free() noexcept {
        if (buffer_ != nullptr) {
            CurrentStringAllocator().free(std::exchange(buffer_, nullptr));
        }
    }
    Char* buffer_;
};

}  // namespace Brindlewave::Swig
