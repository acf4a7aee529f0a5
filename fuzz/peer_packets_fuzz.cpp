// A peer's data-channel messages: the first byte says how many (1 to 16), the rest is cut
// into that many equal parts, each handed to the read handler as one message; every message
// it composes goes through RPC deserialization, and what decodes is encoded again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <google/protobuf/stubs/logging.h>

#include "FuzzSupport.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/TransportReadHandler.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/Serialization.h"

namespace {

using LinkdeckPwa::WebObjects::RpcLayer::RpcTransport::TransportReadHandler;
using LinkdeckPwa::WebObjects::RpcLayer::Serialization::Serialization;

constexpr std::size_t kMaxMessages = 16;

}  // namespace

// Protobuf reports every malformed text field on stderr; by the million that is noise.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    google::protobuf::SetLogHandler(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    if (size == 0) {
        return 0;
    }
    const std::size_t count = data[0] % kMaxMessages + 1;
    const Fuzz::ByteSpan packets(data + 1, size - 1);

    std::vector<std::vector<std::uint8_t>> composed;
    TransportReadHandler handler;
    handler.OnComposedData.Add([&composed](std::span<const std::uint8_t> message) {
        composed.emplace_back(message.begin(), message.end());
    });
    const std::size_t part = packets.size() / count;
    for (std::size_t k = 0; k < count; ++k) {
        const auto length = k + 1 == count ? packets.size() - k * part : part;
        handler.DataArrived(packets.subspan(k * part, length));
    }

    Serialization serialization;
    for (auto& message : composed) {
        try {
            const auto decoded = Fuzz::Finished(serialization.Deserialize(std::move(message)));
            (void)Serialization::SerializeSync(decoded);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
