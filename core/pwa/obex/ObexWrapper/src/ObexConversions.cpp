#include "ObexConversions.h"

#include "ObexLib/Factories/ObexHeaderFactory.h"
#include "ObexLib/Factories/ObexRequestFactory.h"
#include "ObexLib/Headers/Base/ObexByteHeader.h"
#include "ObexLib/Headers/Base/ObexByteSequenceHeader.h"
#include "ObexLib/Headers/Base/ObexUint32Header.h"
#include "ObexLib/Headers/ObexBodyHeaders.h"
#include "ObexLib/Headers/ObexTlvHeaders.h"
#include "ObexLib/Headers/ObexUint32Headers.h"
#include "ObexLib/Headers/ObexUnicodeHeaders.h"
#include "ObexLib/Utils/TextCodecs.h"
#include "plat/Exception.h"

namespace ObexWrapper::detail {

using namespace ObexLib::Headers;
using ObexLib::Headers::Base::ObexHeaderId;

namespace {

std::shared_ptr<Base::ObexHeader> ToByteSequenceHeader(const UwpBinarySequenceObexHeader& entry) {
    if (!entry.Header ||
        Base::EncodingOf(entry.Id) != Base::EncodingOf(ObexHeaderId::BYTE_SEQUENCE_TYPE)) {
        throw plat::ArgumentException("no header data");
    }
    auto header = ObexLib::Factories::ObexHeaderFactory::CreateObexHeader(
        static_cast<std::uint8_t>(entry.Id));
    auto sequence = std::dynamic_pointer_cast<Base::ObexByteSequenceHeader>(header);
    if (!sequence) {
        throw plat::ArgumentException("no header data");
    }
    sequence->SetValue(entry.Header);
    return sequence;
}

}  // namespace

std::shared_ptr<ObexLib::Packets::ObexRequest> ToObexRequest(const UwpObexRequest& request,
                                                             std::uint32_t connectionId,
                                                             const std::string& name) {
    ObexLib::Packets::HeaderList headers;
    headers.push_back(std::make_shared<ObexConnectionIdHeader>(connectionId));
    if (!name.empty()) {
        headers.push_back(std::make_shared<ObexNameHeader>(name));
    }
    for (const auto& entry : request.BinarySequenceHeaders) {
        headers.push_back(ToByteSequenceHeader(entry));
    }
    for (const auto& entry : request.IntegerHeaders) {
        headers.push_back(
            std::make_shared<Base::ObexUint32Header>(ObexHeaderId(entry.Id), entry.Header));
    }
    for (const auto& entry : request.ByteHeaders) {
        headers.push_back(
            std::make_shared<Base::ObexByteHeader>(ObexHeaderId(entry.Id), entry.Header));
    }
    auto packet = ObexLib::Factories::ObexRequestFactory::CreateObexRequest(
        static_cast<std::uint8_t>(request.OpCode));
    packet->SetHeaders(std::move(headers));
    return packet;
}

bool AppendBody(const ObexLib::Packets::ObexPacket& packet, Bytes& body) {
    bool found = false;
    for (const auto& header : packet.Headers()) {
        const auto id = header->Id();
        if (id != ObexHeaderId::BODY_HEADER && id != ObexHeaderId::END_OF_BODY_HEADER) {
            continue;
        }
        if (const auto sequence = std::dynamic_pointer_cast<Base::ObexByteSequenceHeader>(header)) {
            found = true;
            if (const auto& value = sequence->Value()) {
                body.insert(body.end(), value->begin(), value->end());
            }
        }
    }
    return found;
}

UwpObexResponsePtr ToUwpResponse(const ObexLib::Packets::ObexResponse& response,
                                 std::int32_t commandCode, std::optional<Bytes> earlierBodies) {
    auto result = std::make_shared<UwpObexResponse>();
    result->CommandCode = commandCode;
    result->ResponseCode = static_cast<std::int32_t>(response.ResponseCode());
    Bytes body = earlierBodies.value_or(Bytes{});
    if (AppendBody(response, body) || earlierBodies) {
        result->Body = std::move(body);
    }
    for (const auto& header : response.Headers()) {
        if (header->Id() != ObexHeaderId::NAME_HEADER) continue;
        if (const auto name = std::dynamic_pointer_cast<Base::ObexUnicodeStringHeader>(header);
            name && name->Value()) {
            result->Name = ObexLib::Utils::EncodeUtf16Be(*name->Value());
        }
        break;
    }
    result->AppParams = AppParamsOf(response);
    return result;
}

std::optional<Bytes> AppParamsOf(const ObexLib::Packets::ObexPacket& packet) {
    for (const auto& header : packet.Headers()) {
        if (header->Id() != ObexHeaderId::APP_PARAMETERS_HEADER) continue;
        if (const auto sequence = std::dynamic_pointer_cast<Base::ObexByteSequenceHeader>(header)) {
            return sequence->ByteSequenceValue().value_or(Bytes{});
        }
        break;
    }
    return std::nullopt;
}

plat::Guid ParseGuid(const std::string& text) { return plat::Guid::Parse(text); }

}  // namespace ObexWrapper::detail
