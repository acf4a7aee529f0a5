#pragma once

#include <cstdint>
#include <vector>

#include "plat/TaskCompletionSource.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport {

// One outgoing message on its way out in packets.
struct WriteRequest {
    explicit WriteRequest(std::vector<std::uint8_t> message) : buffer(std::move(message)) {}

    // The whole message; packets are cut from it, it is never copied as a whole.
    const std::vector<std::uint8_t> buffer;
    // The next packet to write; moves only when a pass pauses.
    std::uint32_t chunkIteration = 0;
    // true once the last packet has been written, or the failure that stopped the request.
    plat::TaskCompletionSource<bool> taskCompletionSource;
};

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport
