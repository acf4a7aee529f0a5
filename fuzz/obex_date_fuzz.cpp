// The text of an ISO-8601 time header, as a phone sends it. A time that decoded must come
// back unchanged from its own encoding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "FuzzSupport.h"
#include "ObexLib/Headers/ObexIso8601TimeHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    using ObexLib::Headers::ObexIso8601TimeHeader;
    std::optional<ObexLib::Utils::DateTime> time;
    try {
        time = ObexIso8601TimeHeader::DecodeIso8061Time(Fuzz::AsText(Fuzz::ByteSpan(data, size)));
    } catch (const std::exception&) {
        return 0;
    }
    (void)time->ToString();
    const auto again =
        ObexIso8601TimeHeader::DecodeIso8061Time(ObexIso8601TimeHeader::EncodeIso8061Time(*time));
    if (again.Ticks() != time->Ticks() || again.Kind() != time->Kind()) {
        std::abort();
    }
    return 0;
}
