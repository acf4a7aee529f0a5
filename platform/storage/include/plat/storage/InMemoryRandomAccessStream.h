#pragma once

// A random-access stream over bytes in memory, readable and writable. Its tasks complete
// before they are returned (nothing here blocks). Safe from any thread.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "plat/storage/IRandomAccessStream.h"

namespace plat::storage {

class InMemoryRandomAccessStream : public IRandomAccessStream {
public:
    InMemoryRandomAccessStream() = default;
    explicit InMemoryRandomAccessStream(std::vector<std::uint8_t> bytes, std::string contentType = {})
        : contentType_(std::move(contentType)), bytes_(std::move(bytes)) {}
    InMemoryRandomAccessStream(const InMemoryRandomAccessStream&) = delete;
    InMemoryRandomAccessStream& operator=(const InMemoryRandomAccessStream&) = delete;

    [[nodiscard]] std::uint64_t Size() const override;
    [[nodiscard]] std::uint64_t Position() const override;
    // A position past the end is allowed; a write there fills the gap with zeros.
    void Seek(std::uint64_t position) override;
    [[nodiscard]] bool CanWrite() const noexcept override { return true; }
    [[nodiscard]] const std::string& ContentType() const noexcept override { return contentType_; }

    Task<std::vector<std::uint8_t>> ReadAtAsync(std::uint64_t offset, std::uint32_t count) override;
    Task<std::vector<std::uint8_t>> ReadAsync(std::uint32_t count) override;
    Task<std::uint32_t> WriteAsync(std::vector<std::uint8_t> bytes) override;
    Task<bool> FlushAsync() override;
    void Dispose() override;

    // A copy of every byte (for tests and for handing the content on).
    [[nodiscard]] std::vector<std::uint8_t> Bytes() const;

private:
    void ThrowIfDisposed() const;
    [[nodiscard]] std::vector<std::uint8_t> CopyAt(std::uint64_t offset, std::uint32_t count) const;

    const std::string contentType_;
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
    bool disposed_ = false;
};

}  // namespace plat::storage
