#pragma once

// An OBEX packet: fixed fields, then headers back to back, with a cached copy of the encoding.
// A received packet keeps the bytes it arrived with until a property changes. The header list
// is read-only from outside; SetHeaders and AddHeader replace or extend it and drop the cache.
// A packet belongs to one connection and is not synchronized.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ObexLib/Headers/Base/ObexHeader.h"
#include "ObexLib/Utils/ByteStream.h"

namespace ObexLib::Packets {

using HeaderPtr = std::shared_ptr<Headers::Base::ObexHeader>;
using HeaderList = std::vector<HeaderPtr>;

class ObexPacket {
public:
    static constexpr std::int32_t MinMaximumObexPacketSize = 255;
    static constexpr std::uint8_t OBEX_VERSION_1_0 = 0x10;

    virtual ~ObexPacket() = default;

    // False until headers were set or decoded.
    [[nodiscard]] bool HasHeaders() const noexcept { return headers_.has_value(); }
    // The headers in wire order (empty when there are none).
    [[nodiscard]] const HeaderList& Headers() const noexcept;
    void SetHeaders(HeaderList headers);
    void AddHeader(HeaderPtr header);

    // The first header that is a T (or derives from it), or null.
    template <typename T>
    [[nodiscard]] std::shared_ptr<T> FindHeader() const {
        for (const auto& header : Headers()) {
            if (auto found = std::dynamic_pointer_cast<T>(header)) {
                return found;
            }
        }
        return nullptr;
    }
    template <typename T>
    [[nodiscard]] std::vector<std::shared_ptr<T>> FindAllHeaders() const {
        std::vector<std::shared_ptr<T>> found;
        for (const auto& header : Headers()) {
            if (auto one = std::dynamic_pointer_cast<T>(header)) {
                found.push_back(std::move(one));
            }
        }
        return found;
    }

    // The complete encoded packet; computed once and kept.
    [[nodiscard]] const Bytes& RawData() const;
    // Decodes `rawData` (errors reach the caller, the packet may be partly filled), then keeps
    // it as the encoding.
    void SetRawData(Bytes rawData);
    void InvalidateRawDataCache() noexcept { cache_.reset(); }

    // Decodes the header section from the stream's position to its end; a header that fails
    // ends it (ROBUST) or raises a parsing error carrying the whole packet (STRICT).
    void ReadHeaders(Utils::IByteStream& ms);

    [[nodiscard]] virtual std::string ToString() const = 0;
    // Encodes the current fields and headers, ignoring the cache.
    [[nodiscard]] virtual Bytes GetRawData() const = 0;

protected:
    ObexPacket() = default;
    ObexPacket(const ObexPacket&) = default;
    ObexPacket& operator=(const ObexPacket&) = default;

    virtual void ParseRawData(const Bytes& rawData) = 0;

    void WriteHeaders(Utils::IByteStream& ms) const;
    // ", HDRS: { a; b }" when there is at least one header, else "".
    [[nodiscard]] std::string HeadersToString() const;
    // The stream's bytes with their count written big-endian at offset 1.
    [[nodiscard]] static Bytes ConvertToByteArrayAndAdjustLength(Utils::MemoryStream& ms);

private:
    std::optional<HeaderList> headers_;
    mutable std::optional<Bytes> cache_;
};

}  // namespace ObexLib::Packets
