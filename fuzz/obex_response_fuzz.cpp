// A phone's response bytes as the OBEX client reads them: the first as the answer to
// CONNECT, every later one as a plain response, until the stream fails or ends.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzSupport.h"
#include "ObexLib/Io/ObexResponseIo.h"

namespace {

using ObexLib::Io::ObexResponseIo;
using ObexLib::Packets::ObexConnectResponse;
using ObexLib::Packets::ObexResponse;

template <typename T>
bool ReadOne(const std::shared_ptr<Fuzz::BytesInputStream>& stream) {
    try {
        const auto response = Fuzz::Finished(ObexResponseIo::ReadResponseAsync<T>(stream));
        (void)response->ToString();
        (void)response->RawData();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    auto stream = std::make_shared<Fuzz::BytesInputStream>(Fuzz::ByteSpan(data, size));
    if (!ReadOne<ObexConnectResponse>(stream)) {
        return 0;
    }
    while (ReadOne<ObexResponse>(stream)) {
    }
    return 0;
}
