#include "ObexLib/Headers/Base/ObexUnicodeStringHeader.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"
#include "HeaderChecks.h"
#include "ObexLib/Configuration/ObexLibConfig.h"
#include "ObexLib/Errors/ObexExceptions.h"
#include "ObexLib/Utils/ByteStream.h"
#include "ObexLib/Utils/ObexBitConverter.h"
#include "ObexLib/Utils/StreamExtensions.h"
#include "ObexLib/Utils/TextCodecs.h"

namespace ObexLib::Headers::Base {
namespace {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;
using Configuration::ObexLibConfig;
using Errors::ObexParsingException;
using Errors::OffendingObjectType;

[[noreturn]] void Fail(std::string message, std::span<const std::uint8_t> rawData) {
    throw ObexParsingException(std::move(message), OffendingObjectType::HEADER,
                               Bytes(rawData.begin(), rawData.end()));
}

}  // namespace

void ObexUnicodeStringHeader::SetValue(std::optional<std::string> value) {
    value_ = std::move(value);
    InvalidateRawDataCache();
}

std::string ObexUnicodeStringHeader::ToString() const {
    return fmt::format("{0} -> '{1}'", IdName(), value_.value_or(std::string()));
}

Bytes ObexUnicodeStringHeader::GetRawData() const {
    return EncodeStringValue(Id(), value_, dont_null_terminate_empty_string_);
}

void ObexUnicodeStringHeader::ParseRawData(const Bytes& rawData) {
    value_ = DecodeStringValue(Id(), rawData);
}

Bytes ObexUnicodeStringHeader::EncodeStringValue(ObexHeaderId headerId,
                                                 const std::optional<std::string>& value,
                                                 bool dontNullTerminateEmptyString) {
    if (EncodingOf(headerId) != static_cast<std::int32_t>(ObexHeaderId::UNICODE_STRING_TYPE)) {
        throw plat::ArgumentException(detail::InvalidIdText(headerId, "string value"));
    }
    if (!value) {
        throw plat::ArgumentNullException();
    }
    if (dontNullTerminateEmptyString && value->empty()) {
        return {IdByte(headerId), 0x00, 0x03};
    }
    const Bytes text = Utils::EncodeUtf16Be(*value);
    if (text.size() > static_cast<std::size_t>(MAX_TEXT_BYTES)) {
        throw plat::ArgumentException(
            fmt::format("String '{0}' is too long. Length in bytes {1} exceeds the maximum of {2}",
                        *value, text.size(), MAX_TEXT_BYTES));
    }
    Bytes header(3);
    header[0] = IdByte(headerId);
    Utils::ObexBitConverter::ToBe16(static_cast<std::int32_t>(text.size()) + MIN_HEADER_LENGTH,
                                    header, 1);
    header.insert(header.end(), text.begin(), text.end());
    header.insert(header.end(), std::begin(NUL_TERMINATOR), std::end(NUL_TERMINATOR));
    return header;
}

std::string ObexUnicodeStringHeader::DecodeStringValue(ObexHeaderId headerId,
                                                       std::span<const std::uint8_t> rawData) {
    Utils::SpanStream stream(rawData);
    if (!rawData.empty()) {
        const auto id = static_cast<std::uint8_t>(stream.ReadByte());
        if (id != IdByte(headerId)) {
            Fail(detail::IdMismatchText(headerId, id), rawData);
        }
        if (EncodingOf(id) != static_cast<std::int32_t>(ObexHeaderId::UNICODE_STRING_TYPE)) {
            Fail(detail::InvalidIdText(headerId, "string value"), rawData);
        }
    }
    auto length = Utils::StreamExtensions::ReadBe16(stream);
    const auto size = static_cast<std::int32_t>(rawData.size());
    if (length != size) {
        if (ObexLibConfig::IsStrict()) {
            Fail(detail::LengthMismatchText(length, rawData.size()), rawData);
        }
        if (length > size) {
            Logger::Log(level_enum::warn,
                        fmt::format("raw data length field ({0}) is greater than data size ({1}, "
                                    "truncating data length",
                                    length, size));
            length = size;
        } else {
            Logger::Log(level_enum::warn,
                        fmt::format("raw data length field ({0}) is less than data size ({1}) "
                                    "[error ignored]",
                                    length, size));
        }
    }
    if (length < EMPTY_STRING_HEADER_LENGTH) {
        Fail(detail::LengthTooSmallText(length), rawData);
    }
    auto textSize = length - EMPTY_STRING_HEADER_LENGTH;
    if (textSize % 2 != 0) {
        if (ObexLibConfig::IsStrict()) {
            Fail(
                fmt::format("Unicode Strings must be even in length, but got length {0}", textSize),
                rawData);
        }
        Logger::Log(
            level_enum::warn,
            fmt::format("Raw String Length {0} is odd, truncating down to make it even", textSize));
        --textSize;
    }
    if (textSize == 0) {
        return {};
    }
    Bytes text(static_cast<std::size_t>(textSize));
    if (!Utils::StreamExtensions::TryReadNBytes(stream, text, 0, textSize)) {
        Fail(fmt::format("Failed to read {0} unicode string data bytes", textSize), rawData);
    }
    if (text.size() >= 2 && text[text.size() - 2] == 0 && text[text.size() - 1] == 0) {
        text.resize(text.size() - NUL_TERMINATOR_LENGTH);
    } else if (ObexLibConfig::IsStrict()) {
        Fail("Missing NUL terminator", rawData);
    } else {
        Logger::Log(level_enum::warn,
                    "Missing NUL terminator for UnicodeString header [error ignored]");
    }
    return Utils::DecodeUtf16Be(text);
}

}  // namespace ObexLib::Headers::Base
