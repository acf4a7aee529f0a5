/*
 * Wraps libjpeg so that decoding to RGBA and encoding from RGB report failure by return value.
 * Each call sets up its own error manager, and a fatal error jumps back into that call, which
 * destroys the library object and returns 1. Decoding takes at least two calls: one without pixels
 * to learn the output size, then one with a buffer of that size and the same header.
 */
#include "Jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace plat::imaging::detail {
namespace {

// Corrupt input can make the library warn for every block; past this many, give up.
constexpr long kMaxWarnings = 1000;

// base must stay the first member: libjpeg keeps a pointer to it, and ExitOnError casts that
// pointer back to the whole struct to reach jump.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void ExitOnError(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

void CountWarning(j_common_ptr info, int level) {
    // Negative levels are warnings; other levels are trace messages and are ignored. Warning 1001
    // ends the call like a fatal error.
    if (level < 0 && ++info->err->num_warnings > kMaxWarnings) ExitOnError(info);
}

void Quiet(j_common_ptr) {}

void Install(ErrorManager* manager) {
    // Fills in the whole table of callbacks, so the replacements below have to come after it.
    jpeg_std_error(&manager->base);
    manager->base.error_exit = ExitOnError;
    manager->base.emit_message = CountWarning;
    manager->base.output_message = Quiet;
}

}  // namespace

int DecodeJpegRgba(const std::uint8_t* data, std::size_t size, unsigned denominator, JpegHeader* header,
                   std::uint8_t* pixels) noexcept {
    jpeg_decompress_struct info;
    ErrorManager manager;
    Install(&manager);
    info.err = &manager.base;
    // The jump point is set before the first library call, as any of them may report an error.
    if (setjmp(manager.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Output settings belong between reading the header, which resets them to defaults, and
    // starting or measuring the decode.
    info.out_color_space = JCS_EXT_RGBA;
    info.scale_num = 1;
    info.scale_denom = denominator;
    if (pixels == nullptr) {
        jpeg_calc_output_dimensions(&info);
        header->width = info.image_width;
        header->height = info.image_height;
        header->outputWidth = info.output_width;
        header->outputHeight = info.output_height;
        jpeg_destroy_decompress(&info);
        return 0;
    }
    jpeg_start_decompress(&info);
    // The caller sized pixels from the header, so a different output size would make the rows
    // below miss or overrun the buffer.
    if (info.output_width != header->outputWidth || info.output_height != header->outputHeight ||
        info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + static_cast<std::size_t>(info.output_scanline) * header->outputWidth * 4;
        // The library advances output_scanline, which moves the row pointer and ends the loop.
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_destroy_decompress(&info);
    return 0;
}

int EncodeJpegRgb(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height, int quality,
                  std::uint8_t** out, unsigned long* outSize) noexcept {
    jpeg_compress_struct info;
    ErrorManager manager;
    Install(&manager);
    info.err = &manager.base;
    // The library writes the buffer's address and length straight into the caller's
    // variables, which a jump leaves intact.
    *out = nullptr;
    *outSize = 0;
    if (setjmp(manager.jump) != 0) {
        jpeg_destroy_compress(&info);
        return 1;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality then replaces the
    // default tables.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg takes rows as writable pointers but only reads them.
        auto* row = const_cast<JSAMPROW>(rgb + static_cast<std::size_t>(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out the remaining data and settles the final buffer address and length, so it must
    // precede the destroy call.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return 0;
}

}  // namespace plat::imaging::detail
