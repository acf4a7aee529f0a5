#pragma once

// One OBEX header: an identifier and a value, with a cached copy of its encoding. A received
// header keeps the bytes it arrived with until a property is set, so it re-sends exactly those
// bytes. A header lives inside one packet and is not synchronized.

#include <optional>
#include <string>

#include "ObexLib/Headers/Base/ObexHeaderId.h"
#include "ObexLib/Utils/Bytes.h"

namespace ObexLib::Headers::Base {

class ObexHeader {
public:
    virtual ~ObexHeader() = default;

    [[nodiscard]] ObexHeaderId Id() const noexcept { return id_; }

    // The complete encoded header, identifier and length included; computed once and kept.
    // Encoding errors (value too long, absent value) reach the caller.
    [[nodiscard]] const Bytes& RawData() const;
    // Decodes `rawData` into the value, then keeps `rawData` as the encoding.
    void SetRawData(Bytes rawData);
    void InvalidateRawDataCache() noexcept { cache_.reset(); }

    // Diagnostic text, "{id name} -> {value}". Never throws for a header that decoded.
    [[nodiscard]] virtual std::string ToString() const = 0;

    // Encodes the current value, ignoring the cache.
    [[nodiscard]] virtual Bytes GetRawData() const = 0;

protected:
    explicit ObexHeader(ObexHeaderId id) noexcept : id_(id) {}
    ObexHeader(const ObexHeader&) = default;
    ObexHeader& operator=(const ObexHeader&) = default;

    // Decodes a complete encoded header into the value.
    virtual void ParseRawData(const Bytes& rawData) = 0;

    // "[..]" of the encoding, or "[<null>]" when the value cannot be encoded.
    [[nodiscard]] std::string RawDataDump() const;
    [[nodiscard]] std::string IdName() const { return Base::ToString(id_); }

private:
    ObexHeaderId id_;
    mutable std::optional<Bytes> cache_;
};

}  // namespace ObexLib::Headers::Base
