#include "ObexLib/Packets/ObexPacket.h"

#include "Common/Logging/Logger.h"
#include "ObexLib/Configuration/ObexLibConfig.h"
#include "ObexLib/Errors/ObexExceptions.h"
#include "ObexLib/Io/ObexHeaderIo.h"
#include "ObexLib/Utils/ObexBitConverter.h"

namespace ObexLib::Packets {
namespace {

// The bytes of the packet a stream reads, for a parsing error's offending bytes.
Bytes WholeStream(const Utils::IByteStream& ms) {
    if (const auto* span = dynamic_cast<const Utils::SpanStream*>(&ms)) {
        return Bytes(span->Buffer().begin(), span->Buffer().end());
    }
    if (const auto* memory = dynamic_cast<const Utils::MemoryStream*>(&ms)) {
        return memory->Buffer();
    }
    return {};
}

}  // namespace

const HeaderList& ObexPacket::Headers() const noexcept {
    static const HeaderList none;
    return headers_ ? *headers_ : none;
}

void ObexPacket::SetHeaders(HeaderList headers) {
    headers_ = std::move(headers);
    InvalidateRawDataCache();
}

void ObexPacket::AddHeader(HeaderPtr header) {
    if (!headers_) {
        headers_.emplace();
    }
    headers_->push_back(std::move(header));
    InvalidateRawDataCache();
}

const Bytes& ObexPacket::RawData() const {
    if (!cache_) {
        cache_ = GetRawData();
    }
    return *cache_;
}

void ObexPacket::SetRawData(Bytes rawData) {
    ParseRawData(rawData);
    cache_ = std::move(rawData);
}

void ObexPacket::ReadHeaders(Utils::IByteStream& ms) {
    HeaderList headers;
    while (ms.Position() < ms.Length()) {
        auto header = Io::ObexHeaderIo::ReadHeader(ms);
        if (!header) {
            if (Configuration::ObexLibConfig::IsStrict()) {
                throw Errors::ObexParsingException(
                    "Failed to read header", Errors::OffendingObjectType::HEADER, WholeStream(ms));
            }
            Brindlewave::UiCommon::Logger::Log(
                "Failed to read header, stop parsing for more headers");
            break;
        }
        headers.push_back(std::move(header));
    }
    SetHeaders(std::move(headers));
}

void ObexPacket::WriteHeaders(Utils::IByteStream& ms) const {
    for (const auto& header : Headers()) {
        Io::ObexHeaderIo::WriteHeader(ms, *header);
    }
}

std::string ObexPacket::HeadersToString() const {
    if (Headers().empty()) {
        return {};
    }
    std::string text = ", HDRS: { ";
    bool first = true;
    for (const auto& header : Headers()) {
        text += (first ? "" : "; ") + header->ToString();
        first = false;
    }
    return text + " }";
}

Bytes ObexPacket::ConvertToByteArrayAndAdjustLength(Utils::MemoryStream& ms) {
    Bytes bytes = ms.TakeArray();
    Utils::ObexBitConverter::ToBe16(static_cast<std::int32_t>(bytes.size()), bytes, 1);
    return bytes;
}

}  // namespace ObexLib::Packets
