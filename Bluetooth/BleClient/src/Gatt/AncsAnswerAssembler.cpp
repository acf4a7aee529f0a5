#include "BleClient/Gatt/AncsAnswerAssembler.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

using plat::bluetooth::Bytes;
using UiCommon::level_enum;
using UiCommon::Logger;

std::optional<AncsAnswerAssembler::Answer> AncsAnswerAssembler::Feed(const Bytes& value) {
    const bool debug = Logger::IsEnabled(level_enum::debug);
    if (debug) {
        Logger::Log(fmt::format("value length={}", value.size()), "HandleDataSourceValueLocked");
    }
    // Only an empty value carries nothing: a one-byte value may be the last piece of an answer.
    if (value.empty()) {
        return std::nullopt;
    }
    if (_kept) {
        if (debug) {
            Logger::Log(fmt::format("Adding previous overflow data of length={}", _kept->size()),
                        "HandleDataSourceValueLocked");
        }
        _kept->insert(_kept->end(), value.begin(), value.end());
    } else {
        _kept = value;
    }
    if (_kept->size() < _needed && _kept->size() <= AncsParser::MAX_ANSWER_BYTES) {
        return std::nullopt;
    }
    _needed = 0;
    // Kept again below only while still incomplete.
    Bytes data = std::move(*_kept);
    _kept.reset();
    if (data.size() > AncsParser::MAX_ANSWER_BYTES) {
        Logger::Log(level_enum::warn,
                    fmt::format("dropping {} kept bytes, more than any answer holds", data.size()),
                    "HandleDataSourceValueLocked");
        return std::nullopt;
    }
    const auto commandId = data[0];
    if (debug) {
        Logger::Log(fmt::format("cmdId={}", commandId), "HandleDataSourceValueLocked");
    }
    LittleEndianReader reader(data, 1);
    if (commandId == static_cast<std::uint8_t>(AncsCommandId::GetNotificationAttributes)) {
        AncsParser::NotificationData notification;
        std::size_t shortfall = 0;
        if (_parser.TryParseNotificationData(reader, notification, &shortfall)) {
            return notification;
        }
        _needed = data.size() + shortfall;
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
