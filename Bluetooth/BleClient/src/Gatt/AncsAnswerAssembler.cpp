#include "BleClient/Gatt/AncsAnswerAssembler.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

using plat::bluetooth::Bytes;
using UiCommon::level_enum;
using UiCommon::Logger;

namespace {

// Storage up to this size is kept between answers; typical answers fit well within it.
constexpr std::size_t RETAINED_CAPACITY = 4096;

}  // namespace

void AncsAnswerAssembler::Drop() noexcept {
    _progress = {};
    if (_kept.capacity() > RETAINED_CAPACITY) {
        Bytes().swap(_kept);
    } else {
        _kept.clear();
    }
}

void AncsAnswerAssembler::LogValue(const Bytes& value) const {
    Logger::Log(fmt::format("value length={}", value.size()), "HandleDataSourceValueLocked");
    if (!value.empty() && !_kept.empty()) {
        Logger::Log(fmt::format("Adding previous overflow data of length={}", _kept.size()),
                    "HandleDataSourceValueLocked");
    }
}

std::optional<AncsAnswerAssembler::Answer> AncsAnswerAssembler::Look(bool debug) {
    _needed = 0;
    if (_kept.size() > AncsParser::MAX_ANSWER_BYTES) {
        Logger::Log(level_enum::warn,
                    fmt::format("dropping {} kept bytes, more than any answer holds", _kept.size()),
                    "HandleDataSourceValueLocked");
        Drop();
        return std::nullopt;
    }
    const auto commandId = _kept[0];
    if (debug) {
        Logger::Log(fmt::format("cmdId={}", commandId), "HandleDataSourceValueLocked");
    }
    if (commandId == static_cast<std::uint8_t>(AncsCommandId::GetNotificationAttributes)) {
        // Each look goes on from the attributes already found whole; the answer is decoded
        // from where they were found once it is whole.
        std::size_t shortfall = 0;
        if (_parser.IsNotificationDataWhole(_kept, _progress, shortfall)) {
            return TakeNotification();
        }
        _needed = _kept.size() + shortfall;
        // The rest of the answer is announced: make room for it once rather than growing.
        _kept.reserve(std::min(_needed, AncsParser::MAX_ANSWER_BYTES));
        return std::nullopt;
    }
    if (commandId == static_cast<std::uint8_t>(AncsCommandId::GetAppAttributes)) {
        LittleEndianReader reader(_kept, 1);
        AncsParser::AppData app;
        if (_parser.ParseAppData(_kept, reader, app)) {
            Drop();
            return app;
        }
        return std::nullopt;
    }
    Drop();
    return std::nullopt;
}

std::optional<AncsAnswerAssembler::Answer> AncsAnswerAssembler::TakeNotification() {
    std::optional<Answer> answer(std::in_place, std::in_place_type<AncsParser::NotificationData>);
    if (!_parser.DecodeWholeNotificationData(_kept, _progress,
                                             std::get<AncsParser::NotificationData>(*answer))) {
        answer.reset();
    }
    Drop();
    return answer;
}

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
