#pragma once

// A byte-sequence header whose value is a GUID: 16 bytes in wire order (RFC 4122, the order of
// the text's digits), which is also how plat::Guid holds them, so no byte is swapped.

#include "ObexLib/Headers/Base/ObexByteSequenceHeader.h"
#include "plat/Guid.h"

namespace ObexLib::Headers::UtilityIntermediate {

class ObexGuidHeader : public Base::ObexByteSequenceHeader {
public:
    ObexGuidHeader(Base::ObexHeaderId id, const plat::Guid& guid);

    // Throws the decoding errors of DecodeGuid.
    [[nodiscard]] plat::Guid Value() const;
    void SetValue(const plat::Guid& guid);

    // "{id} -> {00112233-4455-6677-8899-aabbccddeeff}", or the hex dump when it does not decode.
    [[nodiscard]] std::string ToString() const override;

    [[nodiscard]] static Bytes EncodeGuid(const plat::Guid& guid);
    [[nodiscard]] static plat::Guid DecodeGuid(const OptionalBytes& encodedGuid);
};

}  // namespace ObexLib::Headers::UtilityIntermediate
