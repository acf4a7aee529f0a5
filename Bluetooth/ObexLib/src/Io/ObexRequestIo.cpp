#include "ObexLib/Io/ObexRequestIo.h"

#include "Common/Tasks/TaskCancellationExtensions.h"
#include "ObexLib/Factories/ObexRequestFactory.h"
#include "PacketFraming.h"

namespace ObexLib::Io {

using Brindlewave::Tasks::TaskCancellationExtensions;

namespace {

std::shared_ptr<Packets::ObexRequest> Decode(Bytes raw) {
    auto request = Factories::ObexRequestFactory::CreateObexRequest(raw.at(0));
    request->SetRawData(std::move(raw));
    return request;
}

}  // namespace

plat::Task<std::shared_ptr<Packets::ObexRequest>> ObexRequestIo::ReadRequestAsync(
    std::shared_ptr<IObexConnection> conn, plat::Duration timeout) {
    const auto first = co_await conn->ReadAsync(1).ConfigureAwait(false);
    auto raw = co_await TaskCancellationExtensions::TimeoutAfter(
                   ReadRawDataAsync(conn, first.at(0)), timeout)
                   .ConfigureAwait(false);
    co_return Decode(std::move(raw));
}

plat::Task<std::shared_ptr<Packets::ObexRequest>> ObexRequestIo::ReadRequestAsync(
    std::shared_ptr<plat::net::IInputStream> inputStream) {
    auto raw = co_await detail::ReadPacketAsync(inputStream, detail::kRequestLengthText)
                   .ConfigureAwait(false);
    co_return Decode(std::move(raw));
}

plat::Task<void> ObexRequestIo::WriteRequestAsync(
    std::shared_ptr<IObexConnection> conn, std::shared_ptr<const Packets::ObexRequest> request) {
    co_await conn->WriteAsync(request->RawData()).ConfigureAwait(false);
}

plat::Task<void> ObexRequestIo::WriteRequestAsync(
    std::shared_ptr<plat::net::IOutputStream> outputStream,
    std::shared_ptr<const Packets::ObexRequest> request) {
    return detail::WriteAllAsync(std::move(outputStream), request->RawData());
}

plat::Task<Bytes> ObexRequestIo::ReadRawDataAsync(std::shared_ptr<IObexConnection> conn,
                                                  std::uint8_t opCode) {
    return detail::ReadRestAsync(std::move(conn), opCode, detail::kRequestLengthText);
}

plat::Task<Bytes> ObexRequestIo::ReadRawDataAsync(std::shared_ptr<plat::net::IInputStream> reader,
                                                  std::uint8_t opCode) {
    return detail::ReadRestAsync(std::move(reader), opCode, detail::kRequestLengthText);
}

}  // namespace ObexLib::Io
