#include "ObexLib/Io/ObexResponseIo.h"

#include "PacketFraming.h"

namespace ObexLib::Io {

plat::Task<void> ObexResponseIo::WriteResponseAsync(
    std::shared_ptr<IObexConnection> conn, std::shared_ptr<const Packets::ObexResponse> response) {
    co_await conn->WriteAsync(response->RawData()).ConfigureAwait(false);
}

plat::Task<void> ObexResponseIo::WriteResponseAsync(
    std::shared_ptr<plat::net::IOutputStream> outputStream,
    std::shared_ptr<const Packets::ObexResponse> response) {
    return detail::WriteAllAsync(std::move(outputStream), response->RawData());
}

plat::Task<Bytes> ObexResponseIo::ReadRawDataAsync(std::shared_ptr<IObexConnection> conn,
                                                   std::uint8_t responseCode) {
    return detail::ReadRestAsync(std::move(conn), responseCode, detail::kResponseLengthText);
}

plat::Task<Bytes> ObexResponseIo::ReadRawDataAsync(std::shared_ptr<plat::net::IInputStream> reader,
                                                   std::uint8_t responseCode) {
    return detail::ReadRestAsync(std::move(reader), responseCode, detail::kResponseLengthText);
}

plat::Task<Bytes> ObexResponseIo::ReadStreamPacketAsync(
    std::shared_ptr<plat::net::IInputStream> inputStream) {
    return detail::ReadPacketAsync(std::move(inputStream), detail::kResponseLengthText);
}

}  // namespace ObexLib::Io
