#pragma once

// Exact-count reads from a platform input stream, without reading ahead: the next packet's
// bytes stay in the stream for the next reader.

#include <cstdint>
#include <memory>

#include "ObexLib/Utils/Bytes.h"
#include "plat/Task.h"
#include "plat/net/StreamSocket.h"

namespace ObexLib::Io {

// Exactly `count` bytes, or plat::EndOfStreamException when the stream ends first.
[[nodiscard]] plat::Task<Bytes> ReadExactlyAsync(std::shared_ptr<plat::net::IInputStream> stream,
                                                 std::uint32_t count);

}  // namespace ObexLib::Io
