// The contact picture: PNG pictures made by libpng's own writer in every colour type come out
// as premultiplied BGRA of the stored size, a libjpeg-made JPEG within the codec's error, and
// what neither decoder reads faults the task and leaves the bitmap as it was.

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "ContactsModelTestSupport.h"
#include "CoreSwigUwp/contacts_model/ContactVectors.h"
#include "plat/SyncContext.h"
#include "plat/Exception.h"
#include "plat/imaging/ImageCodec.h"

namespace Brindlewave::Swig::testing {
namespace {

using plat::imaging::Bitmap;

constexpr std::uint32_t kWidth = 100;
constexpr std::uint32_t kHeight = 50;

std::vector<std::uint8_t> WritePng(png_uint_32 format, const void* pixels, const void* colormap = nullptr,
                                   png_uint_32 colormapEntries = 0, std::uint32_t width = kWidth,
                                   std::uint32_t height = kHeight) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    image.colormap_entries = colormapEntries;
    png_alloc_size_t size = 0;
    EXPECT_NE(png_image_write_get_memory_size(image, size, 0, pixels, 0, colormap), 0);
    std::vector<std::uint8_t> bytes(size);
    EXPECT_NE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, colormap), 0)
        << image.message;
    bytes.resize(size);
    return bytes;
}

// 100 x 50 RGBA with three known corners; the rest opaque grey.
std::vector<std::uint8_t> RgbaPicture() {
    std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4, 0x80);
    const auto put = [&](std::uint32_t x, std::uint32_t y, std::array<std::uint8_t, 4> value) {
        std::memcpy(&rgba[(std::size_t{y} * kWidth + x) * 4], value.data(), 4);
    };
    for (std::size_t at = 3; at < rgba.size(); at += 4) rgba[at] = 0xFF;
    put(0, 0, {200, 100, 50, 128});
    put(kWidth - 1, 0, {255, 255, 255, 0});
    put(kWidth - 1, kHeight - 1, {10, 20, 30, 255});
    return rgba;
}

std::array<std::uint8_t, 4> PixelAt(const Bitmap& bitmap, std::uint32_t x, std::uint32_t y) {
    std::array<std::uint8_t, 4> pixel{};
    std::memcpy(pixel.data(), &bitmap.Pixels()[(std::size_t{y} * bitmap.PixelWidth() + x) * 4], 4);
    return pixel;
}

// A PNG signature and header declaring `width` x `height`, nothing after it.
std::vector<std::uint8_t> PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    std::vector<std::uint8_t> chunk = {'I', 'H', 'D', 'R'};
    for (const auto edge : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(edge >> shift));
    }
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    const auto crc = crc32(0, chunk.data(), static_cast<uInt>(chunk.size()));
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(crc >> shift));
    return bytes;
}

// A 1 x 1 GIF89a.
const std::vector<std::uint8_t> kGif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                        0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04,
                                        0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
                                        0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

class ContactPicture : public ContactsModelTest {
protected:
    static void SetImage(contacts::Contact& contact, const std::vector<std::uint8_t>& bytes) {
        const common::ByteVector vector{std::span<const std::uint8_t>(bytes)};
        contact.imageData(&vector);
    }
    static std::shared_ptr<const Bitmap> Load(const std::vector<std::uint8_t>& bytes) {
        contacts::Contact contact;
        SetImage(contact, bytes);
        contact.LoadBitmapImage().Get();
        return contact.BitmapImage();
    }
    static std::shared_ptr<const Bitmap> Marker() {
        return std::make_shared<const Bitmap>(1, 1, std::vector<std::uint8_t>{1, 2, 3, 4});
    }
};

TEST_F(ContactPicture, AnRgbaPngBecomesPremultipliedBgraOfItsSize) {
    const auto rgba = RgbaPicture();
    const auto bitmap = Load(WritePng(PNG_FORMAT_RGBA, rgba.data()));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->PixelWidth(), kWidth);
    EXPECT_EQ(bitmap->PixelHeight(), kHeight);
    // 200, 100, 50 at alpha 128: each times 128/255, rounded, in B, G, R order.
    EXPECT_EQ(PixelAt(*bitmap, 0, 0), (std::array<std::uint8_t, 4>{25, 50, 100, 128}));
    EXPECT_EQ(PixelAt(*bitmap, kWidth - 1, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(PixelAt(*bitmap, kWidth - 1, kHeight - 1), (std::array<std::uint8_t, 4>{30, 20, 10, 255}));
}

TEST_F(ContactPicture, GreyPaletteAndSixteenBitPngsGiveTheSameLayout) {
    const std::vector<std::uint8_t> grey(std::size_t{kWidth} * kHeight, 0x40);
    const std::vector<std::uint8_t> indices(std::size_t{kWidth} * kHeight, 1);
    const std::array<std::uint8_t, 6> palette = {0, 0, 0, 0x10, 0x20, 0x30};
    const std::vector<std::uint16_t> wide(std::size_t{kWidth} * kHeight * 4, 0xFFFF);
    const struct {
        const char* name;
        std::vector<std::uint8_t> png;
        std::array<std::uint8_t, 4> pixel;
    } cases[] = {
        {"grey", WritePng(PNG_FORMAT_GRAY, grey.data()), {0x40, 0x40, 0x40, 0xFF}},
        {"palette", WritePng(PNG_FORMAT_RGB_COLORMAP, indices.data(), palette.data(), 2), {0x30, 0x20, 0x10, 0xFF}},
        {"16-bit", WritePng(PNG_FORMAT_LINEAR_RGB_ALPHA, wide.data()), {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bitmap = Load(c.png);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->PixelWidth(), kWidth);
        EXPECT_EQ(bitmap->PixelHeight(), kHeight);
        EXPECT_EQ(bitmap->Pixels().size(), std::size_t{kWidth} * kHeight * 4);
        EXPECT_EQ(PixelAt(*bitmap, kWidth / 2, kHeight / 2), c.pixel);
    }
}

TEST_F(ContactPicture, ALibjpegJpegDecodesWithinTheCodecsError) {
    std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
    for (std::size_t at = 0; at < rgba.size(); at += 4) {
        rgba[at] = 200;
        rgba[at + 1] = 100;
        rgba[at + 2] = 50;
        rgba[at + 3] = 255;
    }
    const auto jpeg = plat::imaging::EncodeJpeg(plat::imaging::SoftwareBitmap(kWidth, kHeight, rgba), 95);
    contacts::Contact contact;
    SetImage(contact, jpeg);
    EXPECT_FALSE(contact.IsImagePng());
    contact.LoadBitmapImage().Get();
    const auto bitmap = contact.BitmapImage();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->PixelWidth(), kWidth);
    const auto pixel = PixelAt(*bitmap, kWidth / 2, kHeight / 2);
    const std::array<int, 4> expected = {50, 100, 200, 255};
    for (std::size_t c = 0; c < 4; ++c) EXPECT_NEAR(pixel[c], expected[c], 4) << c;
}

TEST_F(ContactPicture, WhatNeitherDecoderReadsFaultsTheTaskAndLeavesTheBitmap) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"a GIF, sent to the JPEG decoder", kGif},
        {"a PNG declaring 20000 x 20000", PngHeaderOnly(20000, 20000)},
        {"a PNG declaring 4097 x 1", PngHeaderOnly(4097, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        contacts::Contact contact;
        SetImage(contact, c.bytes);
        auto task = contact.LoadBitmapImage();
        EXPECT_THROW(task.Get(), plat::FormatException);
        EXPECT_EQ(contact.BitmapImage(), nullptr);
    }
}

TEST_F(ContactPicture, AHeldBitmapIsKeptOrClearedByTheBytes) {
    contacts::Contact contact;
    const auto marker = Marker();
    contact.BitmapImage(marker);
    SetImage(contact, kGif);  // changed bytes, and undecodable: never decoded again
    contact.LoadBitmapImage().Get();
    EXPECT_EQ(contact.BitmapImage(), marker);

    SetImage(contact, {});
    contact.LoadBitmapImage().Get();
    EXPECT_EQ(contact.BitmapImage(), nullptr) << "no picture clears a held bitmap";
}

TEST_F(ContactPicture, TwoReadsOfOneElementKeepSeparateBitmaps) {
    const auto rgba = RgbaPicture();
    auto contact = std::make_shared<contacts::Contact>();
    SetImage(*contact, WritePng(PNG_FORMAT_RGBA, rgba.data()));
    contacts::ContactVector vector;
    vector.Add(contact);
    const auto first = vector[0];
    const auto second = vector[0];
    first->LoadBitmapImage().Get();
    EXPECT_NE(first->BitmapImage(), nullptr);
    EXPECT_EQ(second->BitmapImage(), nullptr);
    EXPECT_EQ(contact->BitmapImage(), nullptr);
}

TEST_F(ContactPicture, OverlappingLoadsOnOneContactEachSetTheBitmap) {
    const auto rgba = RgbaPicture();
    contacts::Contact contact;
    SetImage(contact, WritePng(PNG_FORMAT_RGBA, rgba.data()));
    // Two loads from two threads, neither finding a bitmap yet: both decode and set it.
    std::promise<plat::Task<void>> second;
    std::thread other([&] { second.set_value(contact.LoadBitmapImage()); });
    auto first = contact.LoadBitmapImage();
    auto next = second.get_future().get();
    other.join();
    first.Get();
    next.Get();
    ASSERT_NE(contact.BitmapImage(), nullptr);
    EXPECT_EQ(contact.BitmapImage()->PixelWidth(), kWidth);
}

// The UI thread's context as a test drains it: it notes the thread each continuation was
// posted from.
class PostedFrom final : public plat::SyncContext {
public:
    bool TryPost(plat::Work work) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
            posters_.push_back(std::this_thread::get_id());
        }
        changed_.notify_all();
        return true;
    }
    bool HasThreadAccess() const override { return std::this_thread::get_id() == owner_; }
    // The thread of the first post, once one came within the deadline.
    std::optional<std::thread::id> WaitForPost() {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return !posters_.empty(); })) {
            return std::nullopt;
        }
        return posters_.front();
    }
    void Drain() {
        std::vector<plat::Work> work;
        {
            std::lock_guard lock(mutex_);
            work.swap(queue_);
        }
        for (auto& item : work) item();
    }

private:
    const std::thread::id owner_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<plat::Work> queue_;
    std::vector<std::thread::id> posters_;
};

TEST_F(ContactPicture, TheDecodeRunsOffTheCallersThreadAndResumesOnItsContext) {
    // Large enough that its decode outlasts the call by far.
    constexpr std::uint32_t kEdge = 1500;
    const std::vector<std::uint8_t> grey(std::size_t{kEdge} * kEdge, 0x40);
    const auto png = WritePng(PNG_FORMAT_GRAY, grey.data(), nullptr, 0, kEdge, kEdge);

    contacts::Contact contact;
    SetImage(contact, png);
    const auto ui = std::make_shared<PostedFrom>();
    const plat::SyncContextScope scope(ui);
    auto task = contact.LoadBitmapImage();
    const auto poster = ui->WaitForPost();
    ASSERT_TRUE(poster.has_value()) << "the load's end came back to the caller's context";
    EXPECT_NE(*poster, std::this_thread::get_id()) << "decoded on another thread";
    EXPECT_FALSE(task.IsCompleted());
    EXPECT_EQ(contact.BitmapImage(), nullptr);
    ui->Drain();
    ASSERT_TRUE(task.IsCompleted());
    task.Get();
    ASSERT_NE(contact.BitmapImage(), nullptr);
    EXPECT_EQ(contact.BitmapImage()->PixelWidth(), kEdge);
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
