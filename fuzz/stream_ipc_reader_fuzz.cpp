// A client's connection on the one-way stream channel, read by the server's message reader:
// the first byte chooses the size of the pieces (1 to 256) in which the rest arrives.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "LinkdeckSession/Ipc/Logic/StreamIpcMessageReader.h"
#include "plat/Clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = data[0] + std::size_t{1};
    std::vector<plat::net::Bytes> pieces;
    for (Fuzz::ByteSpan rest(data + 1, size - 1); !rest.empty();) {
        const auto take = std::min(piece, rest.size());
        pieces.emplace_back(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(take));
        rest = rest.subspan(take);
    }
    auto stream = std::make_shared<Fuzz::ChunkedByteStream>(std::move(pieces));
    const LinkdeckSession::Ipc::Logic::StreamIpcMessageReader reader(
        std::make_shared<plat::ManualClock>());
    try {
        (void)Fuzz::Finished(reader.ReadToEnd(stream));
    } catch (const plat::Exception&) {
    }
    return 0;
}
