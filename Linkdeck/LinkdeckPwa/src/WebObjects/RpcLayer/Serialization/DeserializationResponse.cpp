#include "LinkdeckPwa/WebObjects/RpcLayer/Serialization/DeserializationResponse.h"

#include <algorithm>

#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization {

void DeserializationResponse::GetBuffer(std::span<std::uint8_t> outBuffer) const {
    if (outBuffer.size() < buffer_.size()) {
        throw plat::ArgumentException("The array is shorter than the encoded message (" +
                                      std::to_string(buffer_.size()) + " bytes).");
    }
    std::copy(buffer_.begin(), buffer_.end(), outBuffer.begin());
}

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::Serialization
