#pragma once

// A byte-sequence header whose value is a list of tag-length-value triplets, kept encoded and
// converted on every read and write of Value().

#include <optional>
#include <vector>

#include "ObexLib/Headers/Base/ObexByteSequenceHeader.h"
#include "ObexLib/Headers/UtilityIntermediate/TlvTriplet.h"

namespace ObexLib::Headers::UtilityIntermediate {

using TlvList = std::vector<TlvTriplet>;

class ObexTlvHeader : public Base::ObexByteSequenceHeader {
public:
    ObexTlvHeader(Base::ObexHeaderId id, const std::optional<TlvList>& triplets);

    [[nodiscard]] std::optional<TlvList> Value() const;
    void SetValue(const std::optional<TlvList>& triplets);

    // "{id} -> [(TAG: ...), (TAG: ...)]", or the hex dump when the list does not decode.
    [[nodiscard]] std::string ToString() const override;

    // No list gives no bytes. A value over 255 bytes is an argument error.
    [[nodiscard]] static OptionalBytes EncodeTlvTriplets(const std::optional<TlvList>& headerValue);
    // No bytes give no list. ROBUST mode keeps the triplets before a truncated one.
    [[nodiscard]] static std::optional<TlvList> DecodeTlvTriplets(
        const OptionalBytes& encodedHeaderValue);
};

}  // namespace ObexLib::Headers::UtilityIntermediate
