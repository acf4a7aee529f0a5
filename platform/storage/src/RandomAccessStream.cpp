/*
 * Reads and writes a file through a shared descriptor while keeping the stream position in the
 * object instead of the kernel. mutex_ guards only position_ and fd_, never the I/O: Advance
 * claims a range and hands out a share of the descriptor, and the transfer then works at explicit
 * offsets. Work already started holds its own share, so Dispose does not take the descriptor away
 * from it. Calls that go through Descriptor or Advance throw once the stream is disposed.
 */
#include "plat/storage/RandomAccessStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Fd.h"
#include "FileSystem.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/storage/StorageEnvironment.h"

namespace plat::storage {
namespace {

// pread leaves the descriptor's own offset alone, so several reads can share it. It may return
// less than asked, hence the loop; only 0 means end of file, and the buffer is then cut to what
// arrived.
std::vector<std::uint8_t> ReadAtOffset(int fd, std::uint64_t offset, std::uint32_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto got = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            detail::ThrowErrno(errno);
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace

RandomAccessStream::RandomAccessStream(std::shared_ptr<detail::SharedFd> fd, FileAccessMode mode,
                                       std::string contentType)
    : mode_(mode), contentType_(std::move(contentType)), fd_(std::move(fd)) {}

// Returns a share, not a bare number, so the caller can drop the lock before doing I/O.
std::shared_ptr<detail::SharedFd> RandomAccessStream::Descriptor() const {
    std::lock_guard lock(mutex_);
    if (!fd_) throw ObjectDisposedException("The stream has been disposed.");
    return fd_;
}

// Reading and moving the position under one lock gives overlapping calls separate ranges: from
// position 100, two calls of 50 get offsets 100 and 150.
std::pair<std::shared_ptr<detail::SharedFd>, std::uint64_t> RandomAccessStream::Advance(std::uint64_t count) {
    std::lock_guard lock(mutex_);
    if (!fd_) throw ObjectDisposedException("The stream has been disposed.");
    const auto offset = position_;
    position_ += count;
    return {fd_, offset};
}

std::uint64_t RandomAccessStream::Size() const {
    // Asks the file system on each call, so changes made through other descriptors show up.
    return static_cast<std::uint64_t>(detail::StatFd(Descriptor()->Get()).st_size);
}

std::uint64_t RandomAccessStream::Position() const {
    std::lock_guard lock(mutex_);
    if (!fd_) throw ObjectDisposedException("The stream has been disposed.");
    return position_;
}

void RandomAccessStream::Seek(std::uint64_t position) {
    std::lock_guard lock(mutex_);
    if (!fd_) throw ObjectDisposedException("The stream has been disposed.");
    position_ = position;
}

std::uint64_t RandomAccessStream::Lease::Size() const {
    return static_cast<std::uint64_t>(detail::StatFd(fd_->Get()).st_size);
}

// Works on the lease's own descriptor and neither uses nor moves the stream's position.
std::vector<std::uint8_t> RandomAccessStream::Lease::ReadAt(std::uint64_t offset, std::uint32_t count) const {
    return ReadAtOffset(fd_->Get(), offset, count);
}

Task<std::vector<std::uint8_t>> RandomAccessStream::ReadAtAsync(std::uint64_t offset, std::uint32_t count) {
    // Taken before the work is queued, so a disposed stream is reported by this call directly.
    auto fd = Descriptor();
    auto work = [fd = std::move(fd), offset, count] { return ReadAtOffset(fd->Get(), offset, count); };
    return Run(std::move(work));
}

Task<std::vector<std::uint8_t>> RandomAccessStream::ReadAsync(std::uint32_t count) {
    auto [fd, offset] = Advance(count);
    // Holding `self` keeps the mutex and position alive until the work ends, which requires the
    // stream to be owned by a shared_ptr.
    auto work = [self = shared_from_this(), fd = std::move(fd), offset = offset, count] {
        auto bytes = ReadAtOffset(fd->Get(), offset, count);
        if (bytes.size() < count) {
            std::lock_guard lock(self->mutex_);
            // Gives back the part that was claimed but not there. A read of 50 at position 100
            // moves it to 150; if only 20 bytes arrive, 30 are taken off and it ends at 120.
            self->position_ -= count - bytes.size();
        }
        return bytes;
    };
    return Run(std::move(work));
}

namespace {

std::uint32_t WriteAtOffset(int fd, std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
    // The environment may cut the write short. If it allows 4 of 10 bytes, those 4 reach the file
    // and the call then fails as on a full disk.
    const auto allowed = StorageEnvironment::Current()->AllowedWrite(offset, bytes.size());
    std::size_t done = 0;
    while (done < allowed) {
        const auto put = ::pwrite(fd, bytes.data() + done, allowed - done, static_cast<off_t>(offset + done));
        if (put < 0) {
            if (errno == EINTR) continue;
            detail::ThrowErrno(errno);
        }
        done += static_cast<std::size_t>(put);
    }
    if (allowed < bytes.size()) detail::ThrowErrno(ENOSPC);
    return static_cast<std::uint32_t>(done);
}

void FlushFd(int fd) {
    if (::fdatasync(fd) != 0) detail::ThrowErrno(errno);
}

}  // namespace

std::uint32_t RandomAccessStream::Write(const std::vector<std::uint8_t>& bytes) {
    // Checked before Advance, so a refused write does not move the position.
    if (!CanWrite()) throw UnauthorizedAccessException("The stream was opened for reading.");
    const auto [fd, offset] = Advance(bytes.size());
    return WriteAtOffset(fd->Get(), offset, bytes);
}

void RandomAccessStream::Flush() { FlushFd(Descriptor()->Get()); }

Task<std::uint32_t> RandomAccessStream::WriteAsync(std::vector<std::uint8_t> bytes) {
    if (!CanWrite()) throw UnauthorizedAccessException("The stream was opened for reading.");
    auto [fd, offset] = Advance(bytes.size());
    // The bytes are moved into the work, as the parameter is gone once this function returns.
    auto work = [fd = std::move(fd), offset = offset, bytes = std::move(bytes)] {
        return WriteAtOffset(fd->Get(), offset, bytes);
    };
    return Run(std::move(work));
}

Task<bool> RandomAccessStream::FlushAsync() {
    auto work = [fd = Descriptor()] {
        FlushFd(fd->Get());
        return true;
    };
    return Run(std::move(work));
}

void RandomAccessStream::Dispose() {
    // Declared before the lock, so the stream's share is dropped after the mutex is released. A
    // second Dispose finds fd_ empty and does nothing.
    std::shared_ptr<detail::SharedFd> released;
    std::lock_guard lock(mutex_);
    released = std::move(fd_);
}

}  // namespace plat::storage
