// Bytes from a peer of the background task host's control socket through the frame reader, in
// pieces whose size the first byte chooses (1 to 64), as reads of the socket would hand them
// over; every frame that reads must give the same body when written and read again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "plat/appmodel/BackgroundTaskHostFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace frames = plat::appmodel::hostframes;
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = data[0] % 64 + 1;
    Fuzz::ByteSpan rest(data + 1, size - 1);
    frames::Reader reader;
    try {
        while (!rest.empty()) {
            const auto take = std::min(piece, rest.size());
            reader.Append(rest.data(), take);
            rest = rest.subspan(take);
            while (const auto frame = reader.Next()) {
                const auto body = frames::ToJsonText(*frame);
                if (frames::ToJsonText(frames::Parse(body)) != body) {
                    std::abort();
                }
                (void)frames::Encode(*frame);
            }
        }
    } catch (const plat::FormatException&) {
    }
    return 0;
}
