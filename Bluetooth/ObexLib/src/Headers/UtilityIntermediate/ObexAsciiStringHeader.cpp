#include "ObexLib/Headers/UtilityIntermediate/ObexAsciiStringHeader.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "ObexLib/Configuration/ObexLibConfig.h"
#include "ObexLib/Errors/ObexExceptions.h"
#include "ObexLib/Utils/TextCodecs.h"

namespace ObexLib::Headers::UtilityIntermediate {

using Configuration::ObexLibConfig;
using Errors::ObexParsingException;
using Errors::OffendingObjectType;

ObexAsciiStringHeader::ObexAsciiStringHeader(Base::ObexHeaderId id, std::string_view value,
                                             bool nullTerminated)
    : ObexByteSequenceHeader(id, EncodeAsciiString(value, nullTerminated)),
      null_terminated_(nullTerminated) {}

std::string ObexAsciiStringHeader::Value() const {
    return DecodeAsciiString(ByteSequenceValue(), null_terminated_);
}

void ObexAsciiStringHeader::SetValue(std::string_view value) {
    ObexByteSequenceHeader::SetValue(EncodeAsciiString(value, null_terminated_));
}

std::string ObexAsciiStringHeader::ToString() const {
    try {
        return fmt::format("{0} -> '{1}'", IdName(), Value());
    } catch (const std::exception&) {
        // A header that decoded must still show up in the log, whatever its text holds.
        return fmt::format("{0} -> {1}", IdName(), RawDataDump());
    }
}

Bytes ObexAsciiStringHeader::EncodeAsciiString(std::string_view asciiString, bool nullTerminated) {
    Bytes bytes = Utils::EncodeAscii(asciiString);
    if (nullTerminated) {
        bytes.push_back(0);
    }
    return bytes;
}

std::string ObexAsciiStringHeader::DecodeAsciiString(const OptionalBytes& encodedAsciiString,
                                                     bool nullTerminated) {
    if (!encodedAsciiString) {
        throw plat::ArgumentNullException("null ASCII string");
    }
    std::span<const std::uint8_t> bytes(*encodedAsciiString);
    if (nullTerminated) {
        if (bytes.empty() && ObexLibConfig::IsStrict()) {
            throw ObexParsingException("NUL terminated ASCII strings must be at least 1 byte",
                                       OffendingObjectType::HEADER, *encodedAsciiString);
        }
        if (!bytes.empty() && bytes.back() == 0) {
            bytes = bytes.first(bytes.size() - 1);
        } else if (ObexLibConfig::IsStrict()) {
            throw ObexParsingException("ASCII string is not null terminated",
                                       OffendingObjectType::HEADER, *encodedAsciiString);
        } else {
            Brindlewave::UiCommon::Logger::Log(
                "Expected NUL-terminated ASCII data, but NUL terminator is missing [error "
                "ignored]");
        }
    }
    return Utils::DecodeAscii(bytes);
}

}  // namespace ObexLib::Headers::UtilityIntermediate
