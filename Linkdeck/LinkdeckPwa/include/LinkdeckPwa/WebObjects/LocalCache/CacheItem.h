#pragma once

// One record of the local cache, and what script reads back: a content type, the value as
// bytes or as text (whichever was stored; the other is absent), and the headers text. The
// record is stored as the JSON object of these properties, ByteArrValue as Base64 text.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace LinkdeckPwa::WebObjects::LocalCache {

struct CacheItem {
    std::string Type;
    std::optional<std::vector<std::uint8_t>> ByteArrValue;
    std::optional<std::string> StringValue;
    std::string Headers;

    [[nodiscard]] std::string ToJson() const;
    // Throws plat::FormatException for a record of another shape.
    [[nodiscard]] static CacheItem FromJson(const std::string& text);

    // The script's accessors.
    [[nodiscard]] std::string GetType() const { return Type; }
    void SetType(std::string value) { Type = std::move(value); }
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> GetByteArrValue() const { return ByteArrValue; }
    void SetByteArrValue(std::optional<std::vector<std::uint8_t>> value) { ByteArrValue = std::move(value); }
    [[nodiscard]] std::optional<std::string> GetStringValue() const { return StringValue; }
    void SetStringValue(std::optional<std::string> value) { StringValue = std::move(value); }
    [[nodiscard]] std::string GetHeaders() const { return Headers; }
    void SetHeaders(std::string value) { Headers = std::move(value); }
};

enum class CacheState : std::int32_t { Uninitialized = 0, Initialized = 1, Finalized = 2 };

}  // namespace LinkdeckPwa::WebObjects::LocalCache
