#include "DeclaredBytes.h"

#include <algorithm>
#include <limits>

#include "plat/Exception.h"

namespace LinkdeckPwa {

plat::Task<std::vector<std::uint8_t>> ReadDeclaredBytes(plat::storage::IRandomAccessStream& stream) {
    const auto size = stream.Size();
    if (size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        throw plat::ArgumentOutOfRangeException("The stream is too large to read at once.");
    }
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
    std::size_t filled = 0;
    while (true) {
        const auto chunk = co_await stream.ReadAsync(static_cast<std::uint32_t>(buffer.size() - filled));
        if (chunk.empty()) break;
        std::copy(chunk.begin(), chunk.end(), buffer.begin() + static_cast<std::ptrdiff_t>(filled));
        filled += chunk.size();
    }
    buffer.resize(filled);
    co_return buffer;
}

}  // namespace LinkdeckPwa
