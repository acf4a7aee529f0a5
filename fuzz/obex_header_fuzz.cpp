// Header bytes straight into the class the factory picks for their identifier (the first
// byte), then the same bytes as a run of headers read one after another, as a packet does.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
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
    return 0;
}
