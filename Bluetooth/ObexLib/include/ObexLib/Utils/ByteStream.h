#pragma once

// A small synchronous byte stream, the surface the packet and header codecs read and write,
// and the memory stream they use. Not synchronized: one stream belongs to one codec call.

#include <cstddef>
#include <cstdint>
#include <span>

#include "ObexLib/Utils/Bytes.h"

namespace ObexLib::Utils {

class IByteStream {
public:
    virtual ~IByteStream() = default;

    // Copies at most `count` bytes to `buffer` at `offset`; 0 only at the end of the stream.
    virtual std::int32_t Read(std::span<std::uint8_t> buffer, std::int32_t offset,
                              std::int32_t count) = 0;
    // The next byte, or -1 at the end of the stream.
    virtual std::int32_t ReadByte() = 0;
    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
    virtual void WriteByte(std::uint8_t value) = 0;

    [[nodiscard]] virtual std::int64_t Position() const = 0;
    [[nodiscard]] virtual std::int64_t Length() const = 0;
};

// A growable in-memory stream; reading and writing share one position.
class MemoryStream final : public IByteStream {
public:
    MemoryStream() = default;
    // A stream over a copy of `bytes`, positioned at its start.
    explicit MemoryStream(Bytes bytes) : bytes_(std::move(bytes)) {}

    std::int32_t Read(std::span<std::uint8_t> buffer, std::int32_t offset,
                      std::int32_t count) override;
    std::int32_t ReadByte() override;
    void Write(std::span<const std::uint8_t> bytes) override;
    void WriteByte(std::uint8_t value) override;

    [[nodiscard]] std::int64_t Position() const override {
        return static_cast<std::int64_t>(position_);
    }
    [[nodiscard]] std::int64_t Length() const override {
        return static_cast<std::int64_t>(bytes_.size());
    }
    void SetPosition(std::size_t position) { position_ = position; }

    [[nodiscard]] const Bytes& Buffer() const noexcept { return bytes_; }
    [[nodiscard]] Bytes ToArray() const { return bytes_; }
    // Hands the buffer over, leaving the stream empty.
    [[nodiscard]] Bytes TakeArray() noexcept;

private:
    Bytes bytes_;
    std::size_t position_ = 0;
};

// A read-only stream over bytes it does not own (they must outlive it): decoding reads a
// received packet in place instead of copying it first.
class SpanStream final : public IByteStream {
public:
    explicit SpanStream(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

    std::int32_t Read(std::span<std::uint8_t> buffer, std::int32_t offset,
                      std::int32_t count) override;
    std::int32_t ReadByte() override;
    // Throws plat::NotSupportedException.
    void Write(std::span<const std::uint8_t> bytes) override;
    void WriteByte(std::uint8_t value) override;

    [[nodiscard]] std::int64_t Position() const override {
        return static_cast<std::int64_t>(position_);
    }
    [[nodiscard]] std::int64_t Length() const override {
        return static_cast<std::int64_t>(bytes_.size());
    }
    [[nodiscard]] std::span<const std::uint8_t> Buffer() const noexcept { return bytes_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace ObexLib::Utils
