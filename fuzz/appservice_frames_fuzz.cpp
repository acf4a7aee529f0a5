// Bytes from an app-service peer's socket through the frame reader, in pieces whose size the
// first byte chooses (1 to 64), as reads of the socket would hand them over; every frame that
// reads must encode again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AppServiceFrames.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using plat::appmodel::detail::FrameReader;
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = data[0] % 64 + 1;
    Fuzz::ByteSpan rest(data + 1, size - 1);
    FrameReader reader;
    try {
        while (!rest.empty()) {
            const auto take = std::min(piece, rest.size());
            reader.Append(std::vector<std::uint8_t>(rest.begin(), rest.begin() + take));
            rest = rest.subspan(take);
            while (const auto frame = reader.Next()) {
                (void)plat::appmodel::detail::EncodeFrame(*frame);
            }
        }
    } catch (const plat::FormatException&) {
    }
    return 0;
}
