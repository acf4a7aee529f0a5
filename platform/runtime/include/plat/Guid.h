#pragma once

// A 128-bit globally unique identifier: instance ids, toast tags, file names.
//
// A plain value; every member is safe to call from any thread.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

class Guid {
public:
    // The 16 octets in the order they appear in the text form (RFC 4122 network order): the
    // text "00112233-4455-..." is {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, ...}.
    using Bytes = std::array<std::uint8_t, 16>;

    // The empty GUID, all zero.
    constexpr Guid() noexcept = default;
    constexpr explicit Guid(const Bytes& bytes) noexcept : bytes_(bytes) {}

    // A new random GUID (RFC 4122 version 4: 122 random bits from the kernel's CSPRNG, the
    // version nibble 4 and the variant bits 10). Throws PlatformException if the kernel refuses
    // randomness, which does not happen on supported systems.
    [[nodiscard]] static Guid NewGuid();

    // The GUID written as "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (hex digits of either case),
    // optionally enclosed in one pair of braces. Nothing else is accepted: no surrounding space,
    // no other grouping. Throws FormatException otherwise.
    [[nodiscard]] static Guid Parse(std::string_view text);
    // As Parse, but returns nullopt instead of throwing.
    [[nodiscard]] static std::optional<Guid> TryParse(std::string_view text) noexcept;

    // The all-zero GUID, "00000000-0000-0000-0000-000000000000".
    [[nodiscard]] static constexpr Guid Empty() noexcept { return Guid(); }
    [[nodiscard]] constexpr bool IsEmpty() const noexcept { return *this == Empty(); }

    [[nodiscard]] constexpr const Bytes& ToBytes() const noexcept { return bytes_; }

    // The 36-character text form: lower-case hex, hyphenated, no braces.
    [[nodiscard]] std::string ToString() const;

    // Ordered by the octets, first octet most significant (the order of the text forms).
    friend constexpr auto operator<=>(const Guid&, const Guid&) noexcept = default;

private:
    Bytes bytes_{};
};

}  // namespace plat

template <>
struct std::hash<plat::Guid> {
    [[nodiscard]] std::size_t operator()(const plat::Guid& guid) const noexcept;
};
