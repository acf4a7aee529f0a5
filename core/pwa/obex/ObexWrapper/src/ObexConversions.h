#pragma once

// Between the caller's property bags and the OBEX library's packets.

#include <cstdint>
#include <memory>
#include <string>

#include "ObexLib/Packets/ObexRequest.h"
#include "ObexLib/Packets/ObexResponse.h"
#include "ObexWrapper/UwpObexTypes.h"
#include "plat/Guid.h"

namespace ObexWrapper::detail {

// Headers in the order a phone expects them: Connection Id, Name (when `name` is not empty),
// the byte sequences, the 4-byte and the 1-byte headers. A byte-sequence entry without bytes,
// or whose id is of another encoding, is an ArgumentException "no header data"; an operation
// code the library does not know is an ArgumentException.
[[nodiscard]] std::shared_ptr<ObexLib::Packets::ObexRequest> ToObexRequest(
    const UwpObexRequest& request, std::uint32_t connectionId, const std::string& name);

// Appends the packet's Body, then its End-of-Body; true when it had either.
bool AppendBody(const ObexLib::Packets::ObexPacket& packet, Bytes& body);
// The value of the packet's first Application Parameters header, none without one.
[[nodiscard]] std::optional<Bytes> AppParamsOf(const ObexLib::Packets::ObexPacket& packet);

// The caller's view of `response`; `earlierBodies` (continuation parts) go before its body.
[[nodiscard]] UwpObexResponsePtr ToUwpResponse(const ObexLib::Packets::ObexResponse& response,
                                               std::int32_t commandCode,
                                               std::optional<Bytes> earlierBodies = std::nullopt);

// The 16 bytes of a GUID text in wire order, as the library holds GUIDs.
[[nodiscard]] plat::Guid ParseGuid(const std::string& text);

}  // namespace ObexWrapper::detail
