#include "ObexLib/Headers/UtilityIntermediate/ObexGuidHeader.h"

#include <algorithm>

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "ObexLib/Configuration/ObexLibConfig.h"
#include "ObexLib/Errors/ObexExceptions.h"

namespace ObexLib::Headers::UtilityIntermediate {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

namespace {
constexpr std::size_t kGuidLength = 16;
}

ObexGuidHeader::ObexGuidHeader(Base::ObexHeaderId id, const plat::Guid& guid)
    : ObexByteSequenceHeader(id, EncodeGuid(guid)) {}

plat::Guid ObexGuidHeader::Value() const {
    return DecodeGuid(ByteSequenceValue());
}

void ObexGuidHeader::SetValue(const plat::Guid& guid) {
    ObexByteSequenceHeader::SetValue(EncodeGuid(guid));
}

std::string ObexGuidHeader::ToString() const {
    try {
        return fmt::format("{0} -> {{{1}}}", IdName(), Value().ToString());
    } catch (const std::exception&) {
        return fmt::format("{0} -> {1}", IdName(), RawDataDump());
    }
}

Bytes ObexGuidHeader::EncodeGuid(const plat::Guid& guid) {
    const auto& bytes = guid.ToBytes();
    return Bytes(bytes.begin(), bytes.end());
}

plat::Guid ObexGuidHeader::DecodeGuid(const OptionalBytes& encodedGuid) {
    if (!encodedGuid) {
        throw plat::ArgumentNullException();
    }
    const auto size = encodedGuid->size();
    if (size < kGuidLength || (size > kGuidLength && Configuration::ObexLibConfig::IsStrict())) {
        throw Errors::ObexParsingException("Failed to read GUID",
                                           Errors::OffendingObjectType::HEADER, *encodedGuid);
    }
    if (size > kGuidLength) {
        Logger::Log(level_enum::warn,
                    fmt::format("Trailing garbage detected while parsing GUID, length={0}, should "
                                "have been {1}",
                                size, kGuidLength));
    }
    plat::Guid::Bytes bytes{};
    std::copy_n(encodedGuid->begin(), kGuidLength, bytes.begin());
    return plat::Guid(bytes);
}

}  // namespace ObexLib::Headers::UtilityIntermediate
