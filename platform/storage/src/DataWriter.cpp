/*
 * Gathers bytes in memory and passes them to a stream in one write when StoreAsync is called.
 * FlushAsync flushes only the stream, so StoreAsync must come first. Once DetachStream has handed
 * the stream back, these operations throw ObjectDisposedException.
 */
#include "plat/storage/DataWriter.h"

#include "plat/Exception.h"

namespace plat::storage {

DataWriter::DataWriter(std::shared_ptr<IRandomAccessStream> stream) : stream_(std::move(stream)) {
    if (!stream_) throw ArgumentNullException("The stream is null.");
}

IRandomAccessStream& DataWriter::Stream() const {
    if (!stream_) throw ObjectDisposedException("The writer's stream was detached.");
    return *stream_;
}

void DataWriter::WriteBytes(std::span<const std::uint8_t> bytes) {
    (void)Stream();
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

Task<std::uint32_t> DataWriter::StoreAsync() {
    auto& stream = Stream();
    if (buffer_.empty()) return FromResult(std::uint32_t{0});
    // The exchange empties the buffer as the write starts, so bytes added later belong to the next
    // store.
    return stream.WriteAsync(std::exchange(buffer_, {}));
}

Task<bool> DataWriter::FlushAsync() { return Stream().FlushAsync(); }

std::shared_ptr<IRandomAccessStream> DataWriter::DetachStream() {
    (void)Stream();
    buffer_.clear();
    return std::exchange(stream_, nullptr);
}

}  // namespace plat::storage
