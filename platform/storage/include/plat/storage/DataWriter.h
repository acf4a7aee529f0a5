#pragma once

// Buffers bytes and stores them into a stream at its position. One user at a time: calls
// must not overlap (StoreAsync included, until its task completes).

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "plat/Task.h"
#include "plat/storage/IRandomAccessStream.h"

namespace plat::storage {

class DataWriter {
public:
    // ArgumentNullException for a null stream.
    explicit DataWriter(std::shared_ptr<IRandomAccessStream> stream);

    void WriteBytes(std::span<const std::uint8_t> bytes);
    [[nodiscard]] std::uint32_t UnstoredBufferLength() const noexcept {
        return static_cast<std::uint32_t>(buffer_.size());
    }
    // Writes the buffered bytes at the stream's position and completes with their count. The
    // buffer is emptied first, so a failed store is not repeated by the next one.
    Task<std::uint32_t> StoreAsync();
    Task<bool> FlushAsync();
    // Gives up the stream; the writer is unusable afterwards (ObjectDisposedException).
    std::shared_ptr<IRandomAccessStream> DetachStream();

private:
    [[nodiscard]] IRandomAccessStream& Stream() const;

    std::shared_ptr<IRandomAccessStream> stream_;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace plat::storage
