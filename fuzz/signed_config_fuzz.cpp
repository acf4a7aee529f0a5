// The signed configuration file's text: its fields cut and decoded as start-up does, then the
// content converted, without the signature check (no input could pass it). The raw input is
// also converted as content, so the JSON reading sees the bytes directly as well.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "LinkdeckSession/Configuration/ExternalConfigInitializer.h"
#include "plat/Exception.h"

namespace {

using LinkdeckSession::Configuration::ExternalConfigInitializer;

void Convert(Fuzz::ByteSpan content) {
    try {
        const auto config = ExternalConfigInitializer::ConvertContentToConfig(content);
        // Every level that gets through is one the log set-up accepts.
        if (config->LogLevel() < 0 || config->LogLevel() > 6) {
            std::abort();
        }
    } catch (const plat::FormatException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    const Fuzz::ByteSpan input(data, size);
    Convert(input);
    try {
        const auto [content, signature] = ExternalConfigInitializer::ExtractConfigDataFromText(Fuzz::AsText(input));
        Convert(content);
    } catch (const plat::FormatException&) {
    }
    return 0;
}
