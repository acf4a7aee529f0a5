#pragma once

// Reads the one message a client of the stream channel sends: every byte up to the end of its
// connection, as UTF-8 text, a leading byte-order mark dropped.
//
// The server reads one connection at a time, so a client that connects and then sends
// nothing would hold up every client behind it. Each read therefore has to bring data, or
// the end, within the read time-out measured on the given clock; the time-out is per read,
// not per message, so a long message that keeps coming is never cut off. A read that times
// out fails the message with plat::TimeoutException; the read itself is abandoned, and the
// caller's closing of the stream ends it. A message longer than kMaxMessageSize fails with
// plat::IOException as soon as the read that crosses the limit returns.
//
// Threads: ReadToEnd may be called from any thread; its task completes on the thread that
// completed the last read, or inside the clock's timer callback for a time-out.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "plat/Clock.h"
#include "plat/Task.h"
#include "plat/net/ByteStream.h"

namespace LinkdeckSession::Ipc::Logic {

class StreamIpcMessageReader {
public:
    static constexpr std::size_t kMaxMessageSize = 16 * 1024 * 1024;
    static constexpr plat::Duration kReadTimeout = std::chrono::seconds(10);

    // Throws plat::ArgumentNullException for a null clock.
    explicit StreamIpcMessageReader(std::shared_ptr<plat::IClock> clock,
                                    plat::Duration readTimeout = kReadTimeout);

    [[nodiscard]] plat::Task<std::string> ReadToEnd(
        std::shared_ptr<plat::net::IByteStream> stream) const;

private:
    std::shared_ptr<plat::IClock> clock_;
    plat::Duration readTimeout_;
};

}  // namespace LinkdeckSession::Ipc::Logic
