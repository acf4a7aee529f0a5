#pragma once

// Reads and writes whole requests on a connection or a platform stream. Completions run on
// whatever thread the transport completed on (no context is captured).

#include <memory>

#include "ObexLib/Io/IObexConnection.h"
#include "ObexLib/Packets/ObexRequest.h"
#include "plat/Clock.h"
#include "plat/net/StreamSocket.h"

namespace ObexLib::Io {

class ObexRequestIo {
public:
    ObexRequestIo() = delete;

    // Waits without limit for the first byte, then at most `timeout` for the rest (a time-out
    // leaves the unfinished read running; it may still consume bytes).
    [[nodiscard]] static plat::Task<std::shared_ptr<Packets::ObexRequest>> ReadRequestAsync(
        std::shared_ptr<IObexConnection> conn, plat::Duration timeout);
    // Leaves the stream open after a successful read, so the next request can follow; closes
    // its input when the read fails.
    [[nodiscard]] static plat::Task<std::shared_ptr<Packets::ObexRequest>> ReadRequestAsync(
        std::shared_ptr<plat::net::IInputStream> inputStream);

    // Writes the request's RawData (the cached bytes when there are some) in one write.
    [[nodiscard]] static plat::Task<void> WriteRequestAsync(
        std::shared_ptr<IObexConnection> conn, std::shared_ptr<const Packets::ObexRequest> request);
    [[nodiscard]] static plat::Task<void> WriteRequestAsync(
        std::shared_ptr<plat::net::IOutputStream> outputStream,
        std::shared_ptr<const Packets::ObexRequest> request);

    // The rest of a packet whose first byte was read: the whole packet.
    [[nodiscard]] static plat::Task<Bytes> ReadRawDataAsync(std::shared_ptr<IObexConnection> conn,
                                                            std::uint8_t opCode);
    [[nodiscard]] static plat::Task<Bytes> ReadRawDataAsync(
        std::shared_ptr<plat::net::IInputStream> reader, std::uint8_t opCode);
};

}  // namespace ObexLib::Io
