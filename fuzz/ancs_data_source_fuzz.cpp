// Data Source values through the reassembly of the notification center service: each value is
// a length byte and that many bytes (the last one takes what is left). The kept bytes never
// pass the largest possible answer.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "BleClient/Gatt/AncsAnswerAssembler.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    using Brindlewave::Bluetooth::BleClient::Gatt::AncsAnswerAssembler;
    using Brindlewave::Bluetooth::BleClient::Gatt::AncsParser;
    const AncsParser parser;
    AncsAnswerAssembler assembler(parser);
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        ++at;
        const plat::bluetooth::Bytes value(data + at, data + at + length);
        at += length;
        (void)assembler.Feed(value);
        if (assembler.KeptBytes() > AncsParser::MAX_ANSWER_BYTES) {
            std::abort();
        }
    }
    return 0;
}
