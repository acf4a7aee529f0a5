// The message-access parsers over what a phone sends: bMessage, both listings, event reports
// and application parameters. The first byte picks the parser. Malformed input must end in
// the codec's one error; application parameters must re-encode to the bytes they came from.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "corepwa/map/AppParams.h"
#include "corepwa/map/BMessage.h"
#include "corepwa/map/Listings.h"
#include "corepwa/map/MapError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace map = plat::corepwa::map;
    if (size == 0) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 5) {
            case 0:
                (void)map::ParseBMessage(text);
                break;
            case 1:
                (void)map::ParseConversationListing(text);
                break;
            case 2:
                (void)map::ParseMessageListing(text);
                break;
            case 3:
                (void)map::ParseEventReport(text);
                (void)map::ReportComplete(text);
                break;
            default: {
                const std::span<const std::uint8_t> bytes(data + 1, size - 1);
                const auto params = map::Decode(bytes);
                const auto again = map::Encode(params);
                if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) {
                    std::abort();
                }
            }
        }
    } catch (const map::MapFormatError&) {
        return 0;
    }
    return 0;
}
