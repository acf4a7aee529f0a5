/*
 * Checks that compression writes raw Deflate and that decompression accepts exactly one complete
 * raw stream. Compressed output is also inflated with zlib directly, so a matching error in both
 * directions can't hide behind a round trip.
 */
#include "Common/Compression/Compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>

namespace Brindlewave::Compression {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Inflates with zlib directly: raw (window bits -15) or zlib-wrapped (15). None on failure.
std::optional<std::string> InflateWith(const Bytes& data, int windowBits) {
    // Zeroed allocator fields make zlib use its default allocation functions.
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) {
        return std::nullopt;
    }
    // Room for 1 MiB, which must hold the whole output since inflate is called once. The largest
    // text below has 844,667 bytes: 578,000 of digits and 266,667 of separators.
    std::string out(1 << 20, '\0');
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // With Z_FINISH, only Z_STREAM_END means the stream was decoded to its end; input cut short or
    // a full buffer gives another code.
    const int result = inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    if (result != Z_STREAM_END) {
        return std::nullopt;
    }
    return out;
}

TEST(CompressionTest, DecompressesKnownRawStreams) {
    EXPECT_EQ(Compression::Decompress({0xf3, 0x48, 0xcd, 0xc9, 0xc9, 0x07, 0x00}), "Hello");
    // Empty text still needs a two-byte stream. Input of no bytes at all is refused further down.
    EXPECT_EQ(Compression::Decompress({0x03, 0x00}), "");
}

TEST(CompressionTest, CompressesToRawDeflateThatRoundTrips) {
    std::string large;
    for (int i = 0; i < 200000; ++i) {
        large += std::to_string(i * 7919 % 1000) + (i % 3 == 0 ? "\xC3\xA9" : ",");
    }
    for (const std::string& text :
         {std::string(), std::string("Hello"), std::string("\xE4\xB8\x96\xE7\x95\x8C"), large}) {
        SCOPED_TRACE(text.size());
        const auto packed = Compression::Compress(text);
        EXPECT_EQ(InflateWith(packed, -15), text);
        EXPECT_EQ(InflateWith(packed, 15), std::nullopt) << "no zlib header";
        EXPECT_EQ(Compression::Decompress(packed), text);
    }
}

TEST(CompressionTest, RefusesWhatIsNotOneWholeRawStream) {
    const auto packed = Compression::Compress(std::string(5000, 'a') + "tail of the script");
    Bytes wrapped(1 << 16);
    // Goes in as the buffer's capacity and comes back as the compressed length, which the resize
    // below then uses.
    uLongf wrapped_size = wrapped.size();
    const std::string text = "Hello";
    ASSERT_EQ(compress(wrapped.data(), &wrapped_size, reinterpret_cast<const Bytef*>(text.data()),
                       text.size()),
              Z_OK);
    wrapped.resize(wrapped_size);
    auto trailing = packed;
    trailing.push_back(0);

    // Covers empty input, streams cut by one byte, by half and after three bytes, a byte after the
    // end, a zlib-wrapped stream and bytes that form no stream.
    const std::vector<Bytes> refused = {
        {},
        Bytes(packed.begin(), packed.end() - 1),
        Bytes(packed.begin(), packed.begin() + static_cast<long>(packed.size() / 2)),
        {0xf3, 0x48, 0xcd},
        trailing,
        wrapped,
        {0xff, 0xff, 0xff, 0xff},
    };
    for (const auto& data : refused) {
        SCOPED_TRACE(data.size());
        EXPECT_THROW((void)Compression::Decompress(data), InvalidDataException);
    }
}

}  // namespace
}  // namespace Brindlewave::Compression
