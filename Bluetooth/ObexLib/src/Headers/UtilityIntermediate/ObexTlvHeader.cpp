#include "ObexLib/Headers/UtilityIntermediate/ObexTlvHeader.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "ObexLib/Configuration/ObexLibConfig.h"
#include "ObexLib/Errors/ObexExceptions.h"
#include "ObexLib/Utils/LogUtils.h"

namespace ObexLib::Headers::UtilityIntermediate {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

namespace {
constexpr std::size_t kMaxTlvValueLength = 255;
}

std::string TlvTriplet::ToString() const {
    return fmt::format("(TAG: 0x{0:02X}, Length: {1}, Value: {2})", Tag, Length(),
                       Utils::LogUtils::HexDump(std::span<const std::uint8_t>(Value)));
}

ObexTlvHeader::ObexTlvHeader(Base::ObexHeaderId id, const std::optional<TlvList>& triplets)
    : ObexByteSequenceHeader(id, EncodeTlvTriplets(triplets)) {}

std::optional<TlvList> ObexTlvHeader::Value() const {
    return DecodeTlvTriplets(ByteSequenceValue());
}

void ObexTlvHeader::SetValue(const std::optional<TlvList>& triplets) {
    ObexByteSequenceHeader::SetValue(EncodeTlvTriplets(triplets));
}

std::string ObexTlvHeader::ToString() const {
    try {
        const auto triplets = Value();
        std::string joined;
        if (triplets) {
            for (std::size_t i = 0; i < triplets->size(); ++i) {
                joined += (i == 0 ? "" : ", ") + (*triplets)[i].ToString();
            }
        }
        return fmt::format("{0} -> [{1}]", IdName(), joined);
    } catch (const std::exception&) {
        return fmt::format("{0} -> {1}", IdName(), RawDataDump());
    }
}

OptionalBytes ObexTlvHeader::EncodeTlvTriplets(const std::optional<TlvList>& headerValue) {
    if (!headerValue) {
        return std::nullopt;
    }
    Bytes bytes;
    for (const auto& triplet : *headerValue) {
        // A longer value would go out with a wrapped length byte and corrupt every triplet
        // after it.
        if (triplet.Value.size() > kMaxTlvValueLength) {
            throw plat::ArgumentException(fmt::format(
                "TLV value of tag 0x{0:02X} is {1} bytes long, a triplet carries at most {2}",
                triplet.Tag, triplet.Value.size(), kMaxTlvValueLength));
        }
        bytes.push_back(triplet.Tag);
        bytes.push_back(triplet.Length());
        bytes.insert(bytes.end(), triplet.Value.begin(), triplet.Value.end());
    }
    return bytes;
}

std::optional<TlvList> ObexTlvHeader::DecodeTlvTriplets(const OptionalBytes& encodedHeaderValue) {
    if (!encodedHeaderValue) {
        return std::nullopt;
    }
    const Bytes& bytes = *encodedHeaderValue;
    TlvList triplets;
    std::size_t position = 0;
    // True when decoding goes on; false for a ROBUST stop.
    const auto check = [&](bool ok, std::string_view field, std::size_t offset) {
        if (ok) {
            return true;
        }
        if (Configuration::ObexLibConfig::IsStrict()) {
            throw Errors::ObexParsingException(
                fmt::format("Failed to read TLV {0} (offending offset: {1})", field, offset),
                Errors::OffendingObjectType::HEADER, bytes);
        }
        Logger::Log(level_enum::warn,
                    fmt::format("Failed to read TLV {0}, stopped parsing further TLVs", field));
        return false;
    };
    while (position < bytes.size()) {
        TlvTriplet triplet;
        triplet.Tag = bytes[position++];
        if (!check(position < bytes.size(), "LENGTH", position)) {
            break;
        }
        const std::size_t length = bytes[position++];
        if (!check(bytes.size() - position >= length, "VALUE", position)) {
            break;
        }
        triplet.Value.assign(bytes.begin() + static_cast<std::ptrdiff_t>(position),
                             bytes.begin() + static_cast<std::ptrdiff_t>(position + length));
        position += length;
        triplets.push_back(std::move(triplet));
    }
    return triplets;
}

}  // namespace ObexLib::Headers::UtilityIntermediate
