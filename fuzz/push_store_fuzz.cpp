// The JSON of the push subscription store, as it stands after unsealing the file. What
// parses must write and parse back to the same subscriptions.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "FuzzSupport.h"
#include "LinkdeckPwa/AlternatePushChannel/PushSubscriptionStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    using AlternatePushChannel::Library::PushSubscriptionStorage;
    std::optional<PushSubscriptionStorage::SubscriptionMap> subscriptions;
    try {
        subscriptions = PushSubscriptionStorage::Parse(Fuzz::AsText(Fuzz::ByteSpan(data, size)));
    } catch (const plat::FormatException&) {
        return 0;
    }
    const auto written = PushSubscriptionStorage::Serialize(*subscriptions);
    if (PushSubscriptionStorage::Serialize(PushSubscriptionStorage::Parse(written)) != written) {
        std::abort();
    }
    return 0;
}
