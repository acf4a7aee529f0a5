#pragma once

// The wire form of app-service connections between processes: each frame is a 4-byte
// big-endian length, then that many bytes of UTF-8 JSON
//   {"kind": "request" | "response" | "close", "id": <int32>, "status": <int32>,
//    "message": <the tagged JSON form of a ValueSet>}
// A request's id is its sender's; the response carries it back (both ends number their own
// requests, so the kind tells which numbering an id belongs to). "status" is the response's
// AppServiceResponseStatus, or the close's AppServiceClosedStatus; requests carry 0. Every
// member is always present.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "LengthPrefixedFrames.h"
#include "plat/ValueSet.h"

namespace plat::appmodel::detail {

// The largest JSON body a frame may carry.
inline constexpr std::size_t kMaxFrameBytes = 16u * 1024u * 1024u;

struct AppServiceFrame {
    enum class Kind { Request, Response, Close };
    Kind kind = Kind::Request;
    std::int32_t id = 0;
    std::int32_t status = 0;
    ValueSet message;
};

// The frame's bytes; none when the body would exceed kMaxFrameBytes. Throws
// plat::FormatException for a text that is not UTF-8 (JSON cannot carry it).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> EncodeFrame(const AppServiceFrame& frame);

// Cuts frames out of the bytes of a stream.
class FrameReader {
public:
    void Append(const std::vector<std::uint8_t>& bytes);
    // The next complete frame, or none yet. Throws plat::FormatException for a length over
    // kMaxFrameBytes (at once, before the body arrives) and for a body that is no valid frame.
    [[nodiscard]] std::optional<AppServiceFrame> Next();
    // True when part of a frame has arrived.
    [[nodiscard]] bool MidFrame() const noexcept { return reader_.MidFrame(); }

private:
    LengthPrefixedReader reader_;
};

}  // namespace plat::appmodel::detail
