// A ValueSet's tagged JSON text, as the app-service and pipe peers send it. A set that reads
// must write and read back to an equal set.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "FuzzSupport.h"
#include "plat/ValueSet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto set = Fuzz::ReadValueSet(Fuzz::ByteSpan(data, size));
    if (!set) {
        return 0;
    }
    if (plat::ValueSet::FromJsonString(set->ToJsonString()) != *set) {
        std::abort();
    }
    return 0;
}
