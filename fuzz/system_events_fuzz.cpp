// A message of the desktop companion's pipe (its tagged JSON text) through the system-event
// parser, on a manual clock so that the noise window never depends on the run's timing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "Common/SystemEvents/SystemEventParser.h"
#include "FuzzSupport.h"
#include "plat/Clock.h"
#include "plat/ValueSet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    const auto message = Fuzz::ReadValueSet(Fuzz::ByteSpan(data, size));
    if (!message) {
        return 0;
    }
    Brindlewave::SystemEventParser parser(std::make_shared<plat::ManualClock>());
    parser.Parse(*message);
    parser.Parse(*message);  // the repeat within the window
    return 0;
}
