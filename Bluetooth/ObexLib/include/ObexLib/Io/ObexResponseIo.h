#pragma once

// Reads and writes whole responses on a connection or a platform stream. T is ObexResponse
// or a class derived from it (ObexConnectResponse for the answer to CONNECT). No read has a
// time limit of its own: the client bounds it.

#include <memory>
#include <type_traits>

#include "ObexLib/Io/IObexConnection.h"
#include "ObexLib/Packets/ObexResponse.h"
#include "plat/net/StreamSocket.h"

namespace ObexLib::Io {

class ObexResponseIo {
public:
    ObexResponseIo() = delete;

    template <typename T>
    requires std::is_base_of_v<Packets::ObexResponse, T>
    [[nodiscard]] static plat::Task<std::shared_ptr<T>> ReadResponseAsync(
        std::shared_ptr<IObexConnection> conn) {
        const auto first = co_await conn->ReadAsync(1).ConfigureAwait(false);
        auto raw = co_await ReadRawDataAsync(conn, first.at(0)).ConfigureAwait(false);
        co_return Decode<T>(std::move(raw));
    }

    // Leaves the stream open after a successful read; closes its input when the read fails.
    template <typename T>
    requires std::is_base_of_v<Packets::ObexResponse, T>
    [[nodiscard]] static plat::Task<std::shared_ptr<T>> ReadResponseAsync(
        std::shared_ptr<plat::net::IInputStream> inputStream) {
        auto raw = co_await ReadStreamPacketAsync(inputStream).ConfigureAwait(false);
        co_return Decode<T>(std::move(raw));
    }

    [[nodiscard]] static plat::Task<void> WriteResponseAsync(
        std::shared_ptr<IObexConnection> conn,
        std::shared_ptr<const Packets::ObexResponse> response);
    [[nodiscard]] static plat::Task<void> WriteResponseAsync(
        std::shared_ptr<plat::net::IOutputStream> outputStream,
        std::shared_ptr<const Packets::ObexResponse> response);

    [[nodiscard]] static plat::Task<Bytes> ReadRawDataAsync(std::shared_ptr<IObexConnection> conn,
                                                            std::uint8_t responseCode);
    [[nodiscard]] static plat::Task<Bytes> ReadRawDataAsync(
        std::shared_ptr<plat::net::IInputStream> reader, std::uint8_t responseCode);

private:
    [[nodiscard]] static plat::Task<Bytes> ReadStreamPacketAsync(
        std::shared_ptr<plat::net::IInputStream> inputStream);

    template <typename T>
    [[nodiscard]] static std::shared_ptr<T> Decode(Bytes raw) {
        auto response = std::make_shared<T>();
        response->SetResponseCode(static_cast<Packets::ObexResponseCode>(raw.at(0)));
        response->SetRawData(std::move(raw));
        return response;
    }
};

}  // namespace ObexLib::Io
