#pragma once

// Bytes read from a file (or a thumbnail) on their way to the page. Immutable; any thread.

#include <cstdint>
#include <span>
#include <vector>

namespace LinkdeckPwa::WebObjects::Disk {

class ReadFromDiskResult {
public:
    ReadFromDiskResult(std::uint32_t size, std::vector<std::uint8_t> buffer, bool isIcon)
        : size_(size), buffer_(std::move(buffer)), isIcon_(isIcon) {}

    [[nodiscard]] std::uint32_t Size() const noexcept { return size_; }
    [[nodiscard]] const std::vector<std::uint8_t>& Buffer() const noexcept { return buffer_; }
    [[nodiscard]] bool IsIcon() const noexcept { return isIcon_; }
    // Copies the bytes into the page's array from index 0; an array shorter than Size() is an
    // ArgumentException and nothing is copied.
    void GetBuffer(std::span<std::uint8_t> outBuffer) const;

private:
    std::uint32_t size_;
    std::vector<std::uint8_t> buffer_;
    bool isIcon_;
};

class StorageFileMediaDimensions {
public:
    StorageFileMediaDimensions(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}
    [[nodiscard]] std::uint32_t Width() const noexcept { return width_; }
    [[nodiscard]] std::uint32_t Height() const noexcept { return height_; }

private:
    std::uint32_t width_;
    std::uint32_t height_;
};

}  // namespace LinkdeckPwa::WebObjects::Disk
