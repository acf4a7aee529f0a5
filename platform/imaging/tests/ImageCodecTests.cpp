// Decoding, encoding and scaling bitmaps.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "plat/Exception.h"
#include "plat/imaging/ImageCodec.h"
#include "plat/imaging/ImageScaling.h"

namespace plat::imaging {
namespace {

// Binary mode keeps line-ending bytes unchanged. A file that cannot be opened gives an empty
// vector rather than an error here.
std::vector<std::uint8_t> Fixture(const char* name) {
    std::ifstream in(std::filesystem::path(LINKDECK_IMAGING_TEST_DATA) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

SoftwareBitmap Filled(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
    SoftwareBitmap bitmap(width, height);
    auto pixels = bitmap.Pixels();
    // The buffer length is a multiple of 4, so i % 4 steps through red, green, blue and alpha for
    // each pixel.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = rgba[i % 4];
    return bitmap;
}

std::array<std::uint8_t, 4> PixelAt(const SoftwareBitmap& bitmap, std::uint32_t x, std::uint32_t y) {
    const auto row = bitmap.Row(y);
    return {row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]};
}

// JPEG is lossy, so channels are compared within a tolerance instead of exactly.
void ExpectNear(std::array<std::uint8_t, 4> actual, std::array<std::uint8_t, 4> expected, int tolerance) {
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_LE(std::abs(int{actual[c]} - int{expected[c]}), tolerance) << "channel " << c;
    }
}

TEST(ImageCodecTest, DecodesPngAndJpegFixtures) {
    const auto png = DecodeImage(Fixture("tiny.png"));
    EXPECT_EQ(png.PixelWidth(), 4u);
    EXPECT_EQ(png.PixelHeight(), 3u);
    EXPECT_EQ(png.Pixels().size(), 4u * 3u * 4u);

    // The photo is a gradient: red grows to the right, green downwards, blue is constant.
    const auto photo = DecodeImage(Fixture("photo.jpg"));
    ASSERT_EQ(photo.PixelWidth(), 640u);
    ASSERT_EQ(photo.PixelHeight(), 480u);
    ExpectNear(PixelAt(photo, 0, 0), {0, 0, 128, 255}, 8);
    ExpectNear(PixelAt(photo, 639, 479), {254, 254, 128, 255}, 8);
}

TEST(ImageCodecTest, AJpegDecodesNoSmallerThanTheEdgeItIsNeededAt) {
    const auto jpeg = Fixture("photo.jpg");
    struct Case {
        std::uint32_t atLeast;
        std::uint32_t width;
        std::uint32_t height;
    };
    // The photo is 640 x 480. An edge of 50 allows 1/8 (640 / 8 = 80), 100 needs 1/4 (160) and 300
    // needs 1/2 (320). At 640 and 1000 no reduction keeps the edge, and 0 asks for none.
    for (const auto& c : {Case{0, 640, 480}, Case{50, 80, 60}, Case{100, 160, 120}, Case{300, 320, 240},
                          Case{640, 640, 480}, Case{1000, 640, 480}}) {
        SCOPED_TRACE(c.atLeast);
        const auto bitmap = DecodeImage(jpeg, kMaxDecodedPixels, c.atLeast);
        EXPECT_EQ(bitmap.PixelWidth(), c.width);
        EXPECT_EQ(bitmap.PixelHeight(), c.height);
        // In a reduced decode the corner stands for a block of up to 8 x 8 source pixels, so the
        // gradient moves it slightly away from the full-size value.
        ExpectNear(PixelAt(bitmap, 0, 0), {0, 0, 128, 255}, 10);
    }
    // A PNG is always decoded whole.
    EXPECT_EQ(DecodeImage(Fixture("tiny.png"), kMaxDecodedPixels, 1).PixelWidth(), 4u);
}

TEST(ImageCodecTest, RefusesWhatItCannotOrMustNotDecode) {
    const auto png = Fixture("tiny.png");
    const auto jpeg = Fixture("photo.jpg");
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint64_t maxPixels;
        // Chooses the expected exception: NotSupportedException for a readable image over the
        // limit, FormatException for bytes that cannot be decoded.
        bool tooLarge;
    };
    // The inputs fail at different stages. The empty and GIF inputs match no signature, while the
    // cut files match one and fail inside the library. Both limits sit one below the real count:
    // 11 against 4 * 3 = 12, and 640 * 480 - 1.
    const std::vector<Case> cases{
        {"empty", {}, kMaxDecodedPixels, false},
        {"gif", Fixture("tiny.gif"), kMaxDecodedPixels, false},
        {"png cut in its header", {png.begin(), png.begin() + 20}, kMaxDecodedPixels, false},
        {"png cut in its data", {png.begin(), png.end() - 20}, kMaxDecodedPixels, false},
        {"jpeg signature only", {jpeg.begin(), jpeg.begin() + 3}, kMaxDecodedPixels, false},
        {"png over the pixel limit", png, 11, true},
        {"jpeg over the pixel limit", jpeg, 640 * 480 - 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tooLarge) {
            EXPECT_THROW((void)DecodeImage(c.bytes, c.maxPixels), NotSupportedException);
        } else {
            EXPECT_THROW((void)DecodeImage(c.bytes, c.maxPixels), FormatException);
        }
    }
}

TEST(ImageCodecTest, EncodedJpegDecodesToThePictureLaidOverWhite) {
    // Neither 33 nor 17 is a multiple of 8, so the encoder also has to deal with partly filled
    // blocks at the right and bottom.
    auto bitmap = Filled(33, 17, {200, 100, 50, 255});
    // The left column is fully transparent: white once flattened.
    for (std::uint32_t y = 0; y < 17; ++y) bitmap.Pixels()[std::size_t{y} * 33 * 4 + 3] = 0;
    const auto encoded = EncodeJpeg(bitmap, 95);
    ASSERT_GE(encoded.size(), 4u);
    // 0xFF 0xD8 is the marker that starts a JPEG stream.
    EXPECT_EQ(encoded[0], 0xFF);
    EXPECT_EQ(encoded[1], 0xD8);
    const auto decoded = DecodeImage(encoded);
    ASSERT_EQ(decoded.PixelWidth(), 33u);
    ASSERT_EQ(decoded.PixelHeight(), 17u);
    ExpectNear(PixelAt(decoded, 20, 8), {200, 100, 50, 255}, 10);
    // The white column shares its compression block with coloured ones, and the hard edge between
    // them bleeds, hence the wider tolerance. Column 20 lies well away from that edge.
    ExpectNear(PixelAt(decoded, 0, 8), {255, 255, 255, 255}, 40);

    // 0 and 101 are the nearest values outside the accepted range.
    EXPECT_THROW((void)EncodeJpeg(bitmap, 0), ArgumentOutOfRangeException);
    EXPECT_THROW((void)EncodeJpeg(bitmap, 101), ArgumentOutOfRangeException);
}

TEST(ImageScalingTest, BoxFilterAveragesWhatEachPixelCovers) {
    // 4 x 2: left half red, right half blue; the top-right pixel is transparent.
    SoftwareBitmap source(4, 2);
    for (std::uint32_t y = 0; y < 2; ++y) {
        for (std::uint32_t x = 0; x < 4; ++x) {
            const std::array<std::uint8_t, 4> pixel =
                x < 2 ? std::array<std::uint8_t, 4>{255, 0, 0, 255} : std::array<std::uint8_t, 4>{0, 0, 255, 255};
            std::copy(pixel.begin(), pixel.end(), source.Pixels().begin() + (std::size_t{y} * 4 + x) * 4);
        }
    }
    // Pixel 3 of the first row starts at byte 3 * 4, and its alpha is 3 bytes further on. Blue
    // stays 255, so the hidden colour is green plus blue.
    source.Pixels()[3 * 4 + 3] = 0;
    source.Pixels()[3 * 4 + 0] = 0;
    source.Pixels()[3 * 4 + 1] = 255;

    // Each target pixel covers a 2 x 2 block. On the right, three opaque pixels and one
    // transparent one give alpha (765 + 2) / 4 = 191.
    const auto halved = Scale(source, 2, 1);
    EXPECT_EQ(PixelAt(halved, 0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    // The transparent green pixel lends no colour, only its share of alpha.
    EXPECT_EQ(PixelAt(halved, 1, 0), (std::array<std::uint8_t, 4>{0, 0, 255, 191}));

    // The second row is fully opaque, two red and two blue pixels, so red and blue each come to
    // (130050 + 510) / 1020 = 128.
    const auto mixed = Scale(source, 1, 2);
    EXPECT_EQ(PixelAt(mixed, 0, 1), (std::array<std::uint8_t, 4>{128, 0, 128, 255}));

    // At double size each source pixel is repeated: column 7 * 4 / 8 = 3 and row 3 * 2 / 4 = 1.
    const auto grown = Scale(source, 8, 4);
    EXPECT_EQ(PixelAt(grown, 7, 3), PixelAt(source, 3, 1));
    // The exception comes from constructing the target bitmap, before any pixel is read.
    EXPECT_THROW((void)Scale(source, 0, 1), ArgumentException);
}

TEST(ImageScalingTest, FitLongestEdgeKeepsTheShape) {
    struct Case {
        ImageSize source;
        std::uint32_t edge;
        ImageSize expected;
    };
    // Covers both orientations, sizes that already fit and thin pictures. For 640 x 480 the short
    // side is (480 * 256 + 320) / 640 = 192. For 3 x 1000 fitted to 10 it is (30 + 500) / 1000 =
    // 0, which is raised to 1.
    for (const auto& c : {Case{{640, 480}, 256, {256, 192}}, Case{{480, 640}, 256, {192, 256}},
                          Case{{100, 50}, 256, {100, 50}}, Case{{256, 256}, 256, {256, 256}},
                          Case{{1000, 1}, 256, {256, 1}}, Case{{3, 1000}, 10, {1, 10}}}) {
        EXPECT_EQ(FitLongestEdge(c.source, c.edge), c.expected)
            << c.source.Width << "x" << c.source.Height << " to " << c.edge;
    }
}

}  // namespace
}  // namespace plat::imaging
