#include "ObexLib/Io/ObexStreamReader.h"

#include <fmt/format.h>

#include "plat/Exception.h"

namespace ObexLib::Io {

plat::Task<Bytes> ReadExactlyAsync(std::shared_ptr<plat::net::IInputStream> stream,
                                   std::uint32_t count) {
    Bytes bytes;
    bytes.reserve(count);
    while (bytes.size() < count) {
        const auto missing = count - static_cast<std::uint32_t>(bytes.size());
        auto chunk = co_await stream->ReadAsync(missing, plat::net::InputStreamOptions::None)
                         .ConfigureAwait(false);
        if (chunk.empty()) {
            throw plat::EndOfStreamException(
                fmt::format("Unexpected end of stream while loading {0} bytes (loaded {1} bytes)",
                            count, bytes.size()));
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    co_return bytes;
}

}  // namespace ObexLib::Io
