/*
 * Encodes bodies into frames and recovers them from a byte stream. Bytes go into the reader in
 * whatever chunks they come, and repeated calls to Next take bodies off the front until none is
 * complete. The reader keeps the leftover bytes between calls, so a chunk may end in the middle of
 * a prefix or a body.
 */
#include "LengthPrefixedFrames.h"

#include "plat/Exception.h"

namespace plat::appmodel::detail {

std::vector<std::uint8_t> PrefixWithLength(std::string_view body) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(4 + body.size());
    const auto length = static_cast<std::uint32_t>(body.size());
    // Most significant byte first: a body of 258 bytes gets the prefix 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(length >> shift));
    }
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

nlohmann::ordered_json ParseJsonObject(std::string_view body) {
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(body);
    } catch (const nlohmann::ordered_json::exception& error) {
        throw FormatException(std::string("The frame is not JSON: ") + error.what());
    }
    if (!json.is_object()) {
        throw FormatException("The frame is not a JSON object.");
    }
    return json;
}

void LengthPrefixedReader::Append(const std::uint8_t* data, std::size_t size) {
    buffer_.insert(buffer_.end(), data, data + size);
}

std::optional<std::string> LengthPrefixedReader::Next(std::size_t maxBytes) {
    if (buffer_.size() < 4) {
        return std::nullopt;
    }
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        length = (length << 8) | buffer_[i];
    }
    // The prefix stays in the buffer when this throws, so a further call throws again.
    if (length > maxBytes) {
        throw FormatException("The frame announces " + std::to_string(length) +
                              " bytes, more than a frame may carry.");
    }
    // Nothing is consumed yet; the next call decodes the same prefix again.
    if (buffer_.size() < 4 + std::size_t{length}) {
        return std::nullopt;
    }
    std::string body(reinterpret_cast<const char*>(buffer_.data()) + 4, length);
    buffer_.erase(buffer_.begin(), buffer_.begin() + 4 + static_cast<long>(length));
    return body;
}

}  // namespace plat::appmodel::detail
