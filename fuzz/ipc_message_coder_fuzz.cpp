// A set received on the two-phase pipe (its tagged JSON text) through every reading member of
// the message coder, as the pipe applies them to what a peer sent.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "Common/Ipc/AsyncIpcMessageCoder.h"
#include "FuzzSupport.h"
#include "plat/ValueSet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    const auto received = Fuzz::ReadValueSet(Fuzz::ByteSpan(data, size));
    if (!received) {
        return 0;
    }
    const Brindlewave::Ipc::AsyncIpcMessageCoder coder;
    (void)coder.BuildResponse(*received);
    const auto attempt = [](auto&& step) {
        try {
            step();
        } catch (const plat::Exception&) {
        }
    };
    attempt([&] { (void)coder.TryParseMessage(*received); });
    attempt([&] { (void)coder.TryParseResult(*received); });
    attempt([&] { (void)coder.TryGetIdFromRequest(*received); });
    attempt([&] { coder.ValidateResponse(*received); });
    return 0;
}
