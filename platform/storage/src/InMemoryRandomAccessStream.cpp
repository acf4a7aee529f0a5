/*
 * Keeps a whole stream in one byte vector with a single current position, both guarded by mutex_.
 * The asynchronous calls do their work at once under the lock and return finished tasks, so errors
 * are thrown by the call itself. Reads go through CopyAt, and after Dispose the other public calls
 * throw.
 */
#include "plat/storage/InMemoryRandomAccessStream.h"

#include <algorithm>
#include <limits>

#include "plat/Exception.h"
#include "plat/TaskCombinators.h"

namespace plat::storage {

// Takes no lock itself; callers hold mutex_ so that the answer stays true while they work.
void InMemoryRandomAccessStream::ThrowIfDisposed() const {
    if (disposed_) throw ObjectDisposedException("The stream has been disposed.");
}

std::uint64_t InMemoryRandomAccessStream::Size() const {
    std::lock_guard lock(mutex_);
    ThrowIfDisposed();
    return bytes_.size();
}

std::uint64_t InMemoryRandomAccessStream::Position() const {
    std::lock_guard lock(mutex_);
    ThrowIfDisposed();
    return position_;
}

void InMemoryRandomAccessStream::Seek(std::uint64_t position) {
    std::lock_guard lock(mutex_);
    ThrowIfDisposed();
    position_ = position;
}

// Expects mutex_ to be held. The first test also keeps the subtraction from wrapping when the
// offset is past the end. With 10 bytes held, offset 8 and count 5 give 2 bytes.
std::vector<std::uint8_t> InMemoryRandomAccessStream::CopyAt(std::uint64_t offset, std::uint32_t count) const {
    if (offset >= bytes_.size()) return {};
    const auto available = std::min<std::uint64_t>(count, bytes_.size() - offset);
    const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(offset);
    return {first, first + static_cast<std::ptrdiff_t>(available)};
}

Task<std::vector<std::uint8_t>> InMemoryRandomAccessStream::ReadAtAsync(std::uint64_t offset, std::uint32_t count) {
    std::lock_guard lock(mutex_);
    ThrowIfDisposed();
    return FromResult(CopyAt(offset, count));
}

Task<std::vector<std::uint8_t>> InMemoryRandomAccessStream::ReadAsync(std::uint32_t count) {
    std::lock_guard lock(mutex_);
    ThrowIfDisposed();
    auto bytes = CopyAt(position_, count);
    // Moves by what was really read, so a read at the end leaves the position alone.
    position_ += bytes.size();
    return FromResult(std::move(bytes));
}

Task<std::uint32_t> InMemoryRandomAccessStream::WriteAsync(std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    ThrowIfDisposed();
    // The first test fits the length to the 32-bit result; the second subtracts instead of adding,
    // as position_ can be any 64-bit value after Seek and the sum could wrap.
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max() ||
        position_ > bytes_.max_size() - bytes.size()) {
        throw ArgumentOutOfRangeException("The write would make the stream too large.");
    }
    const auto end = static_cast<std::size_t>(position_) + bytes.size();
    // A write past the end fills the gap with zeros: with 4 bytes held and position 6, writing 3
    // bytes makes 9, with bytes 4 and 5 zero.
    if (end > bytes_.size()) bytes_.resize(end);
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ = end;
    return FromResult(static_cast<std::uint32_t>(bytes.size()));
}

Task<bool> InMemoryRandomAccessStream::FlushAsync() {
    std::lock_guard lock(mutex_);
    ThrowIfDisposed();
    return FromResult(true);
}

void InMemoryRandomAccessStream::Dispose() {
    // Declared before the lock and so destroyed after it, which frees the memory outside the
    // mutex. A repeated Dispose only swaps empty vectors.
    std::vector<std::uint8_t> released;
    std::lock_guard lock(mutex_);
    disposed_ = true;
    released.swap(bytes_);
}

std::vector<std::uint8_t> InMemoryRandomAccessStream::Bytes() const {
    std::lock_guard lock(mutex_);
    ThrowIfDisposed();
    return bytes_;
}

}  // namespace plat::storage
