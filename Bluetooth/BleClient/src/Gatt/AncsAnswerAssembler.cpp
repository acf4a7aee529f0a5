#include "BleClient/Gatt/AncsAnswerAssembler.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

using plat::bluetooth::Bytes;
using UiCommon::level_enum;
using UiCommon::Logger;

std::optional<AncsAnswerAssembler::Answer> AncsAnswerAssembler::Feed(const Bytes& value) {
    Logger::Log(fmt::format("value length={}", value.size()), "HandleDataSourceValueLocked");
    // Only an empty value carries nothing: a one-byte value may be the last piece of an answer.
    if (value.empty()) {
        return std::nullopt;
    }
    Bytes data;
    if (_kept) {
        Logger::Log(fmt::format("Adding previous overflow data of length={}", _kept->size()),
                    "HandleDataSourceValueLocked");
        data = std::move(*_kept);
        _kept.reset();
        data.insert(data.end(), value.begin(), value.end());
    } else {
        data = value;
    }
    if (data.size() > AncsParser::MAX_ANSWER_BYTES) {
        Logger::Log(level_enum::warn,
                    fmt::format("dropping {} kept bytes, more than any answer holds", data.size()),
                    "HandleDataSourceValueLocked");
        return std::nullopt;
    }
    const auto commandId = data[0];
    Logger::Log(fmt::format("cmdId={}", commandId), "HandleDataSourceValueLocked");
    LittleEndianReader reader(data, 1);
    if (commandId == static_cast<std::uint8_t>(AncsCommandId::GetNotificationAttributes)) {
        AncsParser::NotificationData notification;
        if (_parser.TryParseNotificationData(reader, notification)) {
            return notification;
        }
    } else if (commandId == static_cast<std::uint8_t>(AncsCommandId::GetAppAttributes)) {
        AncsParser::AppData app;
        if (_parser.ParseAppData(data, reader, app)) {
            return app;
        }
    } else {
        return std::nullopt;
    }
    _kept = std::move(data);
    return std::nullopt;
}

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
