#pragma once

// What every random-access stream offers: bytes by offset or at a moving position, writes in
// place, flush and dispose. After Dispose every member throws ObjectDisposedException.
// Implementations say which thread completes their tasks; all are safe from any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "plat/Task.h"

namespace plat::storage {

class IRandomAccessStream {
public:
    virtual ~IRandomAccessStream() = default;

    [[nodiscard]] virtual std::uint64_t Size() const = 0;
    [[nodiscard]] virtual std::uint64_t Position() const = 0;
    virtual void Seek(std::uint64_t position) = 0;
    [[nodiscard]] virtual bool CanWrite() const noexcept = 0;
    [[nodiscard]] virtual const std::string& ContentType() const noexcept = 0;

    // Up to `count` bytes at `offset` (fewer at the end); the position is kept.
    virtual Task<std::vector<std::uint8_t>> ReadAtAsync(std::uint64_t offset, std::uint32_t count) = 0;
    // Up to `count` bytes at the position, which moves past them.
    virtual Task<std::vector<std::uint8_t>> ReadAsync(std::uint32_t count) = 0;
    // Writes at the position in place and moves it; a failure keeps what came before.
    // UnauthorizedAccessException on a stream opened for reading.
    virtual Task<std::uint32_t> WriteAsync(std::vector<std::uint8_t> bytes) = 0;
    virtual Task<bool> FlushAsync() = 0;
    virtual void Dispose() = 0;
};

}  // namespace plat::storage
