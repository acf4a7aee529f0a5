#pragma once

// A random-access stream over one open file. Reads and writes go by offset (pread/pwrite), so
// reads running at once never disturb each other; each asynchronous call runs on the thread
// pool and holds the descriptor until it ends, so Dispose during a read closes the file only
// when that read is done. Every member after Dispose throws ObjectDisposedException. Safe from
// any thread.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "plat/Task.h"
#include "plat/storage/StorageTypes.h"

namespace plat::storage {

namespace detail {
class SharedFd;
}

class RandomAccessStream : public std::enable_shared_from_this<RandomAccessStream> {
public:
    RandomAccessStream(std::shared_ptr<detail::SharedFd> fd, FileAccessMode mode, std::string contentType);
    RandomAccessStream(const RandomAccessStream&) = delete;
    RandomAccessStream& operator=(const RandomAccessStream&) = delete;

    [[nodiscard]] std::uint64_t Size() const;
    [[nodiscard]] std::uint64_t Position() const;
    void Seek(std::uint64_t position);
    [[nodiscard]] bool CanWrite() const noexcept { return mode_ == FileAccessMode::ReadWrite; }
    [[nodiscard]] const std::string& ContentType() const noexcept { return contentType_; }

    // Up to `count` bytes at `offset` (fewer at the end of the file); the position is kept.
    Task<std::vector<std::uint8_t>> ReadAtAsync(std::uint64_t offset, std::uint32_t count);
    // The open file, held for a reader even when the stream is disposed meanwhile; its calls
    // block (for callers already on a worker thread).
    class Lease {
    public:
        explicit Lease(std::shared_ptr<detail::SharedFd> fd) : fd_(std::move(fd)) {}
        [[nodiscard]] std::uint64_t Size() const;
        [[nodiscard]] std::vector<std::uint8_t> ReadAt(std::uint64_t offset, std::uint32_t count) const;

    private:
        std::shared_ptr<detail::SharedFd> fd_;
    };
    [[nodiscard]] Lease Hold() const { return Lease(Descriptor()); }
    // Up to `count` bytes at the position, which moves past them.
    Task<std::vector<std::uint8_t>> ReadAsync(std::uint32_t count);
    // Writes at the position in place and moves it; a failure keeps what came before.
    Task<std::uint32_t> WriteAsync(std::vector<std::uint8_t> bytes);
    // fdatasync.
    Task<bool> FlushAsync();
    // WriteAsync and FlushAsync, blocking: for callers already on a worker thread.
    std::uint32_t Write(const std::vector<std::uint8_t>& bytes);
    void Flush();
    void Dispose();

private:
    [[nodiscard]] std::shared_ptr<detail::SharedFd> Descriptor() const;
    // The descriptor and the position before moving it on by `count`.
    [[nodiscard]] std::pair<std::shared_ptr<detail::SharedFd>, std::uint64_t> Advance(std::uint64_t count);

    const FileAccessMode mode_;
    const std::string contentType_;
    mutable std::mutex mutex_;
    std::shared_ptr<detail::SharedFd> fd_;
    std::uint64_t position_ = 0;
};

}  // namespace plat::storage
