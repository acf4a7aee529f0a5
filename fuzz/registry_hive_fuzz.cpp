// The text of a registry hive file, which the administrator (or anyone who can write the
// folder) edits by hand.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "plat/registry/FileRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)plat::registry::ParseHiveFile(Fuzz::AsText(Fuzz::ByteSpan(data, size)));
    } catch (const plat::FormatException&) {
    }
    return 0;
}
