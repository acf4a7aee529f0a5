#pragma once

// Thumbnails of files: the kinds of view they are asked for, what comes back, and what a test
// can script in place of the platform's thumbnail service.

#include <cstdint>
#include <string>
#include <vector>

#include "plat/storage/InMemoryRandomAccessStream.h"

namespace plat::storage {

enum class ThumbnailMode : std::int32_t {
    PicturesView = 0,
    VideosView = 1,
    MusicView = 2,
    DocumentsView = 3,
    ListView = 4,
    SingleItem = 5,
};

enum class ThumbnailType : std::int32_t {
    Image = 0,
    Icon = 1,
};

enum class ThumbnailOptions : std::uint32_t {
    None = 0,
    ReturnOnlyIfCached = 1,
    ResizeThumbnail = 2,
    UseCurrentScale = 4,
};

// The longest edge a thumbnail gets when the caller names none.
inline constexpr std::uint32_t kDefaultThumbnailEdge = 256;

// A thumbnail is a readable stream of an encoded picture, with its kind and pixel size.
class StorageItemThumbnail final : public InMemoryRandomAccessStream {
public:
    StorageItemThumbnail(std::vector<std::uint8_t> bytes, std::string contentType, ThumbnailType type,
                         std::uint32_t width, std::uint32_t height)
        : InMemoryRandomAccessStream(std::move(bytes), std::move(contentType)),
          type_(type),
          width_(width),
          height_(height) {}

    [[nodiscard]] ThumbnailType Type() const noexcept { return type_; }
    [[nodiscard]] std::uint32_t OriginalWidth() const noexcept { return width_; }
    [[nodiscard]] std::uint32_t OriginalHeight() const noexcept { return height_; }

private:
    const ThumbnailType type_;
    const std::uint32_t width_;
    const std::uint32_t height_;
};

// What a scripted thumbnail request gives: a picture or an icon with the given bytes,
// nothing, or a failure with an HRESULT.
struct ThumbnailOutcome {
    enum class Kind { Image, Icon, Nothing, Failure };
    Kind kind = Kind::Nothing;
    std::vector<std::uint8_t> bytes;
    std::int32_t hresult = 0;

    [[nodiscard]] static ThumbnailOutcome Image(std::vector<std::uint8_t> bytes) {
        return {Kind::Image, std::move(bytes), 0};
    }
    [[nodiscard]] static ThumbnailOutcome Icon(std::vector<std::uint8_t> bytes) {
        return {Kind::Icon, std::move(bytes), 0};
    }
    [[nodiscard]] static ThumbnailOutcome Nothing() { return {Kind::Nothing, {}, 0}; }
    [[nodiscard]] static ThumbnailOutcome Failure(std::int32_t hresult) { return {Kind::Failure, {}, hresult}; }
};

}  // namespace plat::storage
