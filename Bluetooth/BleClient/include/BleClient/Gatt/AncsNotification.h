#pragma once

// One finished notification of the phone, as the notification service hands it to its users.
// Immutable; safe to share between threads.

#include <chrono>
#include <cstdint>
#include <string>

#include "BleClient/Gatt/AncsTypes.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

// A date and time as the phone states it: no time zone attached.
using AncsTime = std::chrono::local_seconds;

class AncsNotification final {
public:
    AncsNotification(std::uint32_t id, std::string title, std::string subtitle, std::string message,
                     AncsTime time, std::string appId, std::string appName, bool notified,
                     AncsCategoryId category)
        : _id(id),
          _title(std::move(title)),
          _subtitle(std::move(subtitle)),
          _message(std::move(message)),
          _time(time),
          _appId(std::move(appId)),
          _appName(std::move(appName)),
          _notified(notified),
          _category(category) {}

    [[nodiscard]] std::uint32_t Id() const noexcept { return _id; }
    [[nodiscard]] const std::string& Title() const noexcept { return _title; }
    [[nodiscard]] const std::string& Subtitle() const noexcept { return _subtitle; }
    [[nodiscard]] const std::string& Message() const noexcept { return _message; }
    [[nodiscard]] AncsTime Time() const noexcept { return _time; }
    [[nodiscard]] const std::string& AppId() const noexcept { return _appId; }
    [[nodiscard]] const std::string& AppName() const noexcept { return _appName; }
    // The notification already existed on the phone when the PC subscribed.
    [[nodiscard]] bool Notified() const noexcept { return _notified; }
    [[nodiscard]] AncsCategoryId Category() const noexcept { return _category; }

    // The same notification under another app name.
    [[nodiscard]] AncsNotification WithAppName(std::string appName) const {
        return {_id, _title, _subtitle, _message, _time, _appId, std::move(appName), _notified,
                _category};
    }

private:
    std::uint32_t _id;
    std::string _title;
    std::string _subtitle;
    std::string _message;
    AncsTime _time;
    std::string _appId;
    std::string _appName;
    bool _notified;
    AncsCategoryId _category;
};

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
