#include "PacketFraming.h"

#include <fmt/format.h>

#include "ObexLib/Io/ObexStreamReader.h"
#include "ObexLib/Utils/ObexBitConverter.h"
#include "plat/Exception.h"

namespace ObexLib::Io {

namespace detail {
namespace {

[[nodiscard]] std::int32_t CheckedLength(const Bytes& lengthBytes, std::string_view lengthText) {
    const auto length = Utils::ObexBitConverter::FromBe16(lengthBytes, 0);
    if (length < 3) {
        throw plat::ArgumentException(fmt::format(fmt::runtime(lengthText), length));
    }
    return length;
}

[[nodiscard]] Bytes Assemble(std::uint8_t code, const Bytes& lengthBytes, const Bytes& rest) {
    Bytes packet;
    packet.reserve(3 + rest.size());
    packet.push_back(code);
    packet.insert(packet.end(), lengthBytes.begin(), lengthBytes.end());
    packet.insert(packet.end(), rest.begin(), rest.end());
    return packet;
}

}  // namespace

plat::Task<Bytes> ReadRestAsync(std::shared_ptr<IObexConnection> conn, std::uint8_t code,
                                std::string_view lengthText) {
    const auto lengthBytes = co_await conn->ReadAsync(2).ConfigureAwait(false);
    const auto length = CheckedLength(lengthBytes, lengthText);
    Bytes rest;
    if (length > 3) {
        rest =
            co_await conn->ReadAsync(static_cast<std::uint32_t>(length - 3)).ConfigureAwait(false);
    }
    co_return Assemble(code, lengthBytes, rest);
}

plat::Task<Bytes> ReadRestAsync(std::shared_ptr<plat::net::IInputStream> stream, std::uint8_t code,
                                std::string_view lengthText) {
    const auto lengthBytes = co_await ReadExactlyAsync(stream, 2).ConfigureAwait(false);
    const auto length = CheckedLength(lengthBytes, lengthText);
    const auto rest = co_await ReadExactlyAsync(stream, static_cast<std::uint32_t>(length - 3))
                          .ConfigureAwait(false);
    co_return Assemble(code, lengthBytes, rest);
}

plat::Task<Bytes> ReadPacketAsync(std::shared_ptr<plat::net::IInputStream> stream,
                                  std::string_view lengthText) {
    std::exception_ptr failure;
    try {
        const auto first = co_await ReadExactlyAsync(stream, 1).ConfigureAwait(false);
        co_return co_await ReadRestAsync(stream, first[0], lengthText).ConfigureAwait(false);
    } catch (...) {
        failure = std::current_exception();
    }
    stream->Close();
    std::rethrow_exception(failure);
}

plat::Task<void> WriteAllAsync(std::shared_ptr<plat::net::IOutputStream> stream, Bytes bytes) {
    // The count the stream reports is not checked: a stream writes everything or fails.
    (void)co_await stream->WriteAsync(std::move(bytes)).ConfigureAwait(false);
}

}  // namespace detail
}  // namespace ObexLib::Io
