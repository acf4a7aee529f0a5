// Image headers as a file from anywhere may hold them. A size read from a prefix must be the
// size read from the whole input: the reader decides from the header alone.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "plat/imaging/ImageSize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto whole = plat::imaging::ReadImageSize(bytes);
    if (size > 0) {
        const auto prefix = plat::imaging::ReadImageSize(bytes.first(size - 1));
        if (prefix && (!whole || !(*prefix == *whole))) std::abort();
    }
    return 0;
}
