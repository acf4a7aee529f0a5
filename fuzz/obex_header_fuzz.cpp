// Header bytes straight into the class the factory picks for their identifier (the first
// byte), then the same bytes as a run of headers read one after another, as a packet does;
// both in the tolerant and in the strict parsing mode.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "ObexLib/Configuration/ObexLibConfig.h"
#include "ObexLib/Factories/ObexHeaderFactory.h"
#include "ObexLib/Io/ObexHeaderIo.h"
#include "ObexLib/Utils/ByteStream.h"

namespace {

void Use(const ObexLib::Headers::Base::ObexHeader& header) {
    (void)header.ToString();
    (void)header.RawData();
    try {
        (void)header.GetRawData();
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    if (size == 0) {
        return 0;
    }
    const ObexLib::Bytes bytes(data, data + size);
    // The tolerant mode is the product's default and takes the most paths; the strict one
    // refuses earlier but has checks of its own.
    using ObexLib::Configuration::ObexLibParsingMode;
    for (const auto mode : {ObexLibParsingMode::ROBUST, ObexLibParsingMode::STRICT}) {
        const ObexLib::Configuration::ScopedParsingMode scoped(mode);
        try {
            auto header = ObexLib::Factories::ObexHeaderFactory::CreateObexHeader(bytes[0]);
            header->SetRawData(bytes);
            Use(*header);
        } catch (const std::exception&) {
        }

        ObexLib::Utils::MemoryStream stream(bytes);
        while (const auto header = ObexLib::Io::ObexHeaderIo::ReadHeader(stream)) {
            Use(*header);
        }
    }
    return 0;
}
