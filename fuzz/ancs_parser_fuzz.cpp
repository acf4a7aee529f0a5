// The notification center's parser over phone bytes. The first byte picks the entry point:
// a Notification Source value, an attributes answer or an app answer (both after their
// command byte). A complete answer must stay complete with a byte added behind it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "BleClient/Gatt/AncsParser.h"
#include "FuzzSupport.h"

namespace {

using Brindlewave::Bluetooth::BleClient::Gatt::AncsParser;
using Brindlewave::Bluetooth::BleClient::Gatt::LittleEndianReader;

bool ParseNotification(const AncsParser& parser, std::span<const std::uint8_t> bytes) {
    LittleEndianReader reader(bytes, 1);
    AncsParser::NotificationData data;
    return parser.TryParseNotificationData(reader, data);
}

bool ParseApp(const AncsParser& parser, std::span<const std::uint8_t> bytes) {
    LittleEndianReader reader(bytes, 1);
    AncsParser::AppData data;
    return parser.ParseAppData(bytes, reader, data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz::QuietLogging();
    if (size == 0) {
        return 0;
    }
    const AncsParser parser;
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    switch (data[0] % 3) {
        case 0:
            (void)AncsParser::ByteArrayToNotificationSourceData(bytes);
            (void)parser.ParseNotifSourceData({bytes, {}});
            break;
        case 1:
            if (ParseNotification(parser, bytes)) {
                auto longer = bytes;
                longer.push_back(0);
                if (!ParseNotification(parser, longer)) {
                    std::abort();
                }
            }
            break;
        default:
            if (ParseApp(parser, bytes)) {
                auto longer = bytes;
                longer.insert(longer.end(), {0x80, 0x00, 0x00});
                if (!ParseApp(parser, longer)) {
                    std::abort();
                }
            }
            break;
    }
    return 0;
}
