// A background-task pipe message's text, as the window process writes it after decryption.
// Anything but a DeserializationException escaping is a fault, and a message that reads must
// write and read back to an equal set.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Common/Ipc/IpcExceptions.h"
#include "FuzzSupport.h"
#include "LinkdeckSession/Ipc/Impl/JsonIpcSerialization.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LinkdeckSession::Ipc::Impl::JsonIpcSerialization serialization;
    std::optional<plat::ValueSet> message;
    try {
        message = serialization.Deserialize(std::string(Fuzz::AsText(Fuzz::ByteSpan(data, size))));
    } catch (const Brindlewave::Ipc::DeserializationException&) {
        return 0;
    }
    if (!message || serialization.Deserialize(serialization.Serialize(*message)) != message) {
        std::abort();
    }
    return 0;
}
