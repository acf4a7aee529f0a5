// A phone's request bytes as the OBEX server reads them off its connection: request after
// request until the stream fails or ends.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "ObexLib/Io/ObexRequestIo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    auto stream = std::make_shared<Fuzz::BytesInputStream>(Fuzz::ByteSpan(data, size));
    for (;;) {
        try {
            const auto request =
                Fuzz::Finished(ObexLib::Io::ObexRequestIo::ReadRequestAsync(stream));
            (void)request->ToString();
            (void)request->RawData();
        } catch (const std::exception&) {
            return 0;
        }
    }
}
