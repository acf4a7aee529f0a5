// Thumbnails: scripted by a test, else made here from the file's own picture, else a generic
// icon.

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "Fd.h"
#include "FileSystem.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"
#include "plat/imaging/ImageCodec.h"
#include "plat/imaging/ImageScaling.h"
#include "plat/imaging/ImageSize.h"
#include "plat/storage/StorageEnvironment.h"
#include "plat/storage/StorageItems.h"

namespace plat::storage {
namespace {

constexpr const char* kThumbnailContentType = "image/jpeg";
// Larger files are not read whole for a preview.
constexpr std::uint64_t kMaxPictureFileBytes = 256ULL * 1024 * 1024;
constexpr std::uint32_t kSignatureBytes = 8;
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::array<std::uint8_t, 3> kJpegSignature = {0xFF, 0xD8, 0xFF};
constexpr std::uint32_t kMinIconEdge = 16;

bool LooksDecodable(const std::vector<std::uint8_t>& head) {
    const auto starts = [&](const auto& signature) {
        return head.size() >= signature.size() && std::equal(signature.begin(), signature.end(), head.begin());
    };
    return starts(kPngSignature) || starts(kJpegSignature);
}

std::shared_ptr<StorageItemThumbnail> PictureThumbnail(const RandomAccessStream::Lease& content, std::uint32_t edge) {
    const auto size = content.Size();
    if (size > kMaxPictureFileBytes || !LooksDecodable(content.ReadAt(0, kSignatureBytes))) return nullptr;
    const auto bytes = content.ReadAt(0, static_cast<std::uint32_t>(size));
    std::optional<imaging::SoftwareBitmap> picture;
    try {
        // Decoded no larger than the thumbnail needs: a big photo costs a fraction of its pixels.
        picture.emplace(imaging::DecodeImage(bytes, imaging::kMaxDecodedPixels, edge));
    } catch (const FormatException&) {
        return nullptr;
    } catch (const NotSupportedException&) {
        return nullptr;
    }
    const imaging::ImageSize original{picture->PixelWidth(), picture->PixelHeight()};
    const auto fitted = imaging::FitLongestEdge(original, edge);
    auto encoded = fitted == original ? imaging::EncodeJpeg(*picture)
                                      : imaging::EncodeJpeg(imaging::Scale(*picture, fitted.Width, fitted.Height));
    return std::make_shared<StorageItemThumbnail>(std::move(encoded), kThumbnailContentType, ThumbnailType::Image,
                                                  fitted.Width, fitted.Height);
}

// A sheet of paper with a dark outline on white: what a file without a picture shows.
std::shared_ptr<StorageItemThumbnail> GenericIcon(std::uint32_t edge) {
    edge = std::clamp(edge, kMinIconEdge, kDefaultThumbnailEdge);
    imaging::SoftwareBitmap icon(edge, edge);
    const auto margin = edge / 5;
    const auto border = std::max<std::uint32_t>(1, edge / 32);
    auto pixels = icon.Pixels();
    for (std::uint32_t y = 0; y < edge; ++y) {
        for (std::uint32_t x = 0; x < edge; ++x) {
            const bool onSheet = x >= margin && x < edge - margin && y >= margin / 2 && y < edge - margin / 2;
            const bool onOutline = onSheet && (x < margin + border || x >= edge - margin - border ||
                                               y < margin / 2 + border || y >= edge - margin / 2 - border);
            const std::uint8_t shade = onOutline ? 96 : onSheet ? 236 : 255;
            auto* pixel = pixels.data() + (std::size_t{y} * edge + x) * imaging::kBytesPerPixel;
            pixel[0] = pixel[1] = pixel[2] = shade;
            pixel[3] = 255;
        }
    }
    return std::make_shared<StorageItemThumbnail>(imaging::EncodeJpeg(icon), kThumbnailContentType,
                                                  ThumbnailType::Icon, edge, edge);
}

std::shared_ptr<StorageItemThumbnail> Scripted(const ThumbnailOutcome& outcome) {
    switch (outcome.kind) {
        case ThumbnailOutcome::Kind::Nothing:
            return nullptr;
        case ThumbnailOutcome::Kind::Failure:
            detail::ThrowHResult(outcome.hresult);
        case ThumbnailOutcome::Kind::Image:
        case ThumbnailOutcome::Kind::Icon:
            break;
    }
    const auto size = imaging::ReadImageSize(outcome.bytes).value_or(imaging::ImageSize{});
    return std::make_shared<StorageItemThumbnail>(
        outcome.bytes, kThumbnailContentType,
        outcome.kind == ThumbnailOutcome::Kind::Icon ? ThumbnailType::Icon : ThumbnailType::Image, size.Width,
        size.Height);
}

std::shared_ptr<StorageItemThumbnail> MakeThumbnail(const StorageFile& file, ThumbnailMode mode, std::uint32_t edge) {
    if (const auto scripted = StorageEnvironment::Current()->ScriptedThumbnail(mode)) return Scripted(*scripted);
    detail::UniqueFd fd(file.OpenContent(O_RDONLY));
    if (!S_ISREG(detail::StatFd(fd.Get()).st_mode)) throw ArgumentException("The item is not a file.");
    const RandomAccessStream::Lease content(std::make_shared<detail::SharedFd>(std::move(fd)));
    if (auto picture = PictureThumbnail(content, edge)) return picture;
    if (mode == ThumbnailMode::PicturesView) return nullptr;
    return GenericIcon(edge);
}

}  // namespace

Task<std::shared_ptr<StorageItemThumbnail>> StorageFile::GetScaledImageAsThumbnailAsync(ThumbnailMode mode) const {
    return GetScaledImageAsThumbnailAsync(mode, kDefaultThumbnailEdge);
}

Task<std::shared_ptr<StorageItemThumbnail>> StorageFile::GetScaledImageAsThumbnailAsync(
    ThumbnailMode mode, std::uint32_t requestedSize, ThumbnailOptions) const {
    const auto edge = requestedSize == 0 ? kDefaultThumbnailEdge : requestedSize;
    auto work = [self = std::static_pointer_cast<const StorageFile>(shared_from_this()), mode, edge] {
        return MakeThumbnail(*self, mode, edge);
    };
    return Run(std::move(work));
}

}  // namespace plat::storage
