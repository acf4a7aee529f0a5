// Sizes read from image headers, and inputs that must give none.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "plat/imaging/ImageSize.h"

namespace plat::imaging {
namespace {

std::vector<std::uint8_t> Fixture(const char* name) {
    std::ifstream in(std::filesystem::path(LINKDECK_IMAGING_TEST_DATA) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ImageSizeTest, FixturesDeclareTheirSizes) {
    struct Case {
        const char* name;
        ImageSize size;
    };
    for (const auto& c : {Case{"tiny.png", {4, 3}}, Case{"tiny.gif", {5, 2}}, Case{"header.jpg", {7, 5}}}) {
        SCOPED_TRACE(c.name);
        const auto bytes = Fixture(c.name);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(ReadImageSize(bytes), c.size);
        // Every cut of the header short of the size gives none, never a read past the end.
        for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
            const auto partial = ReadImageSize(std::span(bytes.data(), cut));
            if (partial) {
                EXPECT_EQ(*partial, c.size) << cut;
            }
        }
    }
}

TEST(ImageSizeTest, OtherAndMalformedInputsGiveNone) {
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {},
        {'h', 'e', 'l', 'l', 'o'},
        {0xFF, 0xD8, 0x00, 0x00},               // no marker after the start
        {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01},   // a segment length below its own size
        {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02},   // scan data before any frame
        {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'D', 'A', 'T', 0, 0, 0, 1, 0, 0, 0, 1},
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(ReadImageSize(inputs[i]), std::nullopt) << i;
}

}  // namespace
}  // namespace plat::imaging
