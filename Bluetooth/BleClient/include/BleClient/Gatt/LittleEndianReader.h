#pragma once

// A bounds-checked reader over bytes received from outside. Every read either yields its value
// and advances, or yields nothing and leaves the position where it was: running short is an
// answer, never a read past the data.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Brindlewave::Bluetooth::BleClient::Gatt {

class LittleEndianReader {
public:
    explicit LittleEndianReader(std::span<const std::uint8_t> data,
                                std::size_t position = 0) noexcept
        : _data(data), _position(position < data.size() ? position : data.size()) {}

    [[nodiscard]] std::size_t Position() const noexcept { return _position; }
    [[nodiscard]] std::size_t Length() const noexcept { return _data.size(); }
    [[nodiscard]] std::size_t Remaining() const noexcept { return _data.size() - _position; }

    [[nodiscard]] std::optional<std::uint8_t> ReadByte() noexcept {
        if (Remaining() < 1) {
            return std::nullopt;
        }
        return _data[_position++];
    }
    [[nodiscard]] std::optional<std::uint16_t> ReadUInt16() noexcept {
        if (Remaining() < 2) {
            return std::nullopt;
        }
        const auto value = static_cast<std::uint16_t>(_data[_position] | (_data[_position + 1] << 8U));
        _position += 2;
        return value;
    }
    [[nodiscard]] std::optional<std::uint32_t> ReadUInt32() noexcept {
        if (Remaining() < 4) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 4; i-- > 0;) {
            value = (value << 8U) | _data[_position + i];
        }
        _position += 4;
        return value;
    }
    // The next `count` bytes, viewed in place, into `bytes` (left alone when they run short).
    // An out-parameter rather than an optional span: g++ moves the optional through the stack
    // with two store-forwarding stalls, a large part of parsing a short attribute.
    [[nodiscard]] bool ReadBytes(std::size_t count, std::span<const std::uint8_t>& bytes) noexcept {
        if (Remaining() < count) {
            return false;
        }
        bytes = _data.subspan(_position, count);
        _position += count;
        return true;
    }

private:
    std::span<const std::uint8_t> _data;
    std::size_t _position;
};

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
