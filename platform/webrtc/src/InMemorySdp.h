#pragma once

// The SDP text of the in-memory engine: enough of SDP's shape that a description reads like
// one, plus the lines that let two connections of one engine find each other.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat::webrtc::detail {

struct SdpChannel {
    std::string label;
    std::string protocol;
};

struct ParsedSdp {
    std::string token;
    std::vector<std::string> mids;
    std::vector<SdpChannel> channels;
};

// One data section, mid "0".
inline constexpr const char* kDataMid = "0";

[[nodiscard]] std::string MakeSdp(const std::string& token, std::uint64_t version,
                                  const std::vector<SdpChannel>& channels);

// Empty when the text was not made by MakeSdp.
[[nodiscard]] std::optional<ParsedSdp> ParseSdp(const std::string& text);

}  // namespace plat::webrtc::detail
