/*
 * Packs text into a raw DEFLATE stream and unpacks it again with zlib, one 16 KiB output buffer at
 * a time. Both directions keep their own position in the input and offer zlib as much as its
 * 32-bit counter can hold. Compressing ends when zlib reports the end of the stream; decompressing
 * also requires that the end falls exactly on the last input byte. Raw streams carry no checksum,
 * so damage that still decodes as valid DEFLATE goes unnoticed.
 */
#include "Common/Compression/Compression.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>

namespace Brindlewave::Compression {
namespace {

// Negative window bits: raw DEFLATE, no header or checksum.
constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;
constexpr std::size_t kChunk = 16 * 1024;

[[noreturn]] void Invalid(const z_stream& stream, const char* what) {
    std::string message = std::string("The data does not inflate: ") + what;
    if (stream.msg != nullptr) {
        message += std::string(" (") + stream.msg + ")";
    }
    throw InvalidDataException(message + ".");
}

// zlib counts input in a uInt, so larger inputs go in pieces. With a 32-bit uInt, 5 GiB
// (5,368,709,120 bytes) is offered as 4,294,967,295 bytes and then 1,073,741,825; a plain cast
// would drop the high bits.
uInt ChunkOf(std::size_t remaining) {
    return static_cast<uInt>(std::min<std::size_t>(remaining, UINT_MAX));
}

}  // namespace

std::vector<std::uint8_t> Compression::Compress(std::string_view data) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kRawWindowBits, kMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK) {
        throw plat::OutOfMemoryException("The compressor could not start.");
    }
    // Declared only after a successful init, so zlib's state is released on return and on each
    // throw below.
    struct End {
        z_stream& stream;
        ~End() { deflateEnd(&stream); }
    } end{stream};

    std::vector<std::uint8_t> out;
    auto* next = reinterpret_cast<const Bytef*>(data.data());
    std::size_t remaining = data.size();
    std::array<std::uint8_t, kChunk> buffer{};
    int result = Z_OK;
    do {
        stream.next_in = const_cast<Bytef*>(next);
        stream.avail_in = ChunkOf(remaining);
        const uInt offered = stream.avail_in;
        // Z_FINISH goes only with the piece that holds the last byte; sent earlier, it would close
        // the stream too soon. Empty input finishes on the first pass and still yields a short,
        // valid stream.
        const int flush = offered == remaining ? Z_FINISH : Z_NO_FLUSH;
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            result = deflate(&stream, flush);
            // Z_BUF_ERROR is not a failure here: it means no progress was possible, as when the
            // previous call filled the buffer exactly and left nothing pending.
            if (result == Z_STREAM_ERROR) {
                throw plat::InvalidOperationException("The compressor failed.");
            }
            out.insert(out.end(), buffer.data(),
                       buffer.data() + (buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0);
        const uInt consumed = offered - stream.avail_in;
        next += consumed;
        remaining -= consumed;
    } while (result != Z_STREAM_END);
    return out;
}

std::string Compression::Decompress(const std::vector<std::uint8_t>& data) {
    z_stream stream{};
    if (inflateInit2(&stream, kRawWindowBits) != Z_OK) {
        throw plat::OutOfMemoryException("The decompressor could not start.");
    }
    struct End {
        z_stream& stream;
        ~End() { inflateEnd(&stream); }
    } end{stream};

    std::string out;
    const Bytef* next = data.data();
    std::size_t remaining = data.size();
    std::array<char, kChunk> buffer{};
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        stream.next_in = const_cast<Bytef*>(next);
        stream.avail_in = ChunkOf(remaining);
        const uInt offered = stream.avail_in;
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_DATA_ERROR || result == Z_NEED_DICT || result == Z_STREAM_ERROR) {
            Invalid(stream, "the stream is damaged");
        }
        if (result == Z_MEM_ERROR) {
            throw plat::OutOfMemoryException("The decompressor ran out of memory.");
        }
        const std::size_t produced = buffer.size() - stream.avail_out;
        out.append(buffer.data(), produced);
        const uInt consumed = offered - stream.avail_in;
        next += consumed;
        remaining -= consumed;
        // The output buffer is empty again on each pass, so no progress can only mean the input
        // has run out. A truncated stream ends here, and so does empty input, which is not a valid
        // stream.
        if (result == Z_BUF_ERROR) {
            Invalid(stream, "the stream ends before its last block");
        }
    }
    // Reached after the end marker; zlib leaves what follows it unread, so leftover input shows up
    // in `remaining`.
    if (remaining != 0) {
        Invalid(stream, "bytes follow the end of the stream");
    }
    return out;
}

}  // namespace Brindlewave::Compression
