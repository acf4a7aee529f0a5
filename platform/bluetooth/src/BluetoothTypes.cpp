/*
 * Converts Bluetooth addresses and device ids between numbers and text. An id consists of a
 * transport prefix, the adapter's address, a hyphen and the device's address, so the id functions
 * build on the address functions and share one prefix table. Parsing is strict about length and
 * separators and reports bad input as nullopt.
 */
#include "plat/bluetooth/BluetoothTypes.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace plat::bluetooth {

namespace {

// Six pairs of hex digits and five colons: 6 * 2 + 5 = 17.
constexpr std::size_t kAddressTextLength = 17;

[[nodiscard]] std::optional<std::uint8_t> HexDigit(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint8_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    return std::nullopt;
}

struct TransportPrefix {
    BluetoothTransport transport;
    std::string_view text;
};
// The LE prefix first: the classic one is a prefix of nothing else, but order keeps the
// longest match first in case that changes.
constexpr std::array<TransportPrefix, 2> kPrefixes{{
    {BluetoothTransport::LowEnergy, "BluetoothLE#BluetoothLE"},
    {BluetoothTransport::Classic, "Bluetooth#Bluetooth"},
}};

}  // namespace

// Writes the low 48 bits, highest byte first and in lower case, and drops any bits above them.
// 0x001A7DDA7113 becomes "00:1a:7d:da:71:13".
std::string FormatAddress(std::uint64_t address) {
    // The extra character is for the terminating zero that snprintf writes; the returned string
    // leaves it out.
    std::array<char, kAddressTextLength + 1> text{};
    std::snprintf(text.data(), text.size(), "%02x:%02x:%02x:%02x:%02x:%02x",
                  static_cast<unsigned>((address >> 40) & 0xFF),
                  static_cast<unsigned>((address >> 32) & 0xFF),
                  static_cast<unsigned>((address >> 24) & 0xFF),
                  static_cast<unsigned>((address >> 16) & 0xFF),
                  static_cast<unsigned>((address >> 8) & 0xFF),
                  static_cast<unsigned>(address & 0xFF));
    return std::string(text.data(), kAddressTextLength);
}

std::optional<std::uint64_t> ParseAddress(std::string_view text) {
    if (text.size() != kAddressTextLength) {
        return std::nullopt;
    }
    std::uint64_t address = 0;
    for (std::size_t pair = 0; pair < 6; ++pair) {
        // A pair and its colon take three characters, so pair 2 starts at index 6 and its colon is
        // at 5. The length check above keeps these indexes in range.
        const std::size_t at = pair * 3;
        if (pair > 0 && text[at - 1] != ':') {
            return std::nullopt;
        }
        const auto high = HexDigit(text[at]);
        const auto low = HexDigit(text[at + 1]);
        if (!high || !low) {
            return std::nullopt;
        }
        // Each pair shifts the earlier ones up by a byte: "a4" and then "c3" give 0xA4C3.
        address = (address << 8) | static_cast<std::uint64_t>((*high << 4) | *low);
    }
    return address;
}

std::string DeviceIdFor(BluetoothTransport transport, std::uint64_t adapter, std::uint64_t device) {
    // Relies on the order of kPrefixes, with LE at index 0 and classic at 1; reordering the table
    // would swap the ids.
    const auto& prefix =
        transport == BluetoothTransport::LowEnergy ? kPrefixes[0].text : kPrefixes[1].text;
    return std::string(prefix) + FormatAddress(adapter) + "-" + FormatAddress(device);
}

std::optional<ParsedDeviceId> ParseDeviceId(std::string_view id) {
    for (const auto& prefix : kPrefixes) {
        if (!id.starts_with(prefix.text)) {
            continue;
        }
        const auto rest = id.substr(prefix.text.size());
        // Two addresses and the hyphen make 2 * 17 + 1 = 35 characters, with the hyphen at index
        // 17. Checking the size first keeps that index valid.
        if (rest.size() != 2 * kAddressTextLength + 1 || rest[kAddressTextLength] != '-') {
            return std::nullopt;
        }
        const auto adapter = ParseAddress(rest.substr(0, kAddressTextLength));
        const auto device = ParseAddress(rest.substr(kAddressTextLength + 1));
        if (!adapter || !device) {
            return std::nullopt;
        }
        return ParsedDeviceId{prefix.transport, *adapter, *device};
    }
    return std::nullopt;
}

}  // namespace plat::bluetooth
