#pragma once

// The phone's notification as script sees it: taken once from the LE client's notification,
// read-only afterwards, safe to share between threads. Script cannot construct it.

#include <cstdint>
#include <string>

#include "BleClient/Gatt/AncsNotification.h"

namespace LinkdeckBtPwa::WebObjects::Ble::Model {

class AncsNotificationUwp final {
public:
    explicit AncsNotificationUwp(const Brindlewave::Bluetooth::BleClient::Gatt::AncsNotification& notification);

    [[nodiscard]] const std::string& appId() const noexcept { return _appId; }
    [[nodiscard]] const std::string& appName() const noexcept { return _appName; }
    // The category byte; values outside the known table (OngoingCall is 12) pass through.
    [[nodiscard]] std::int32_t category() const noexcept { return _category; }
    [[nodiscard]] std::uint32_t id() const noexcept { return _id; }
    [[nodiscard]] const std::string& message() const noexcept { return _message; }
    [[nodiscard]] bool notified() const noexcept { return _notified; }
    [[nodiscard]] const std::string& subtitle() const noexcept { return _subtitle; }
    // The phone's local time taken in the PC's zone, as whole milliseconds since 1970 UTC.
    [[nodiscard]] std::int64_t time() const noexcept { return _time; }
    [[nodiscard]] const std::string& title() const noexcept { return _title; }

private:
    std::uint32_t _id;
    std::string _title;
    std::string _subtitle;
    std::string _message;
    std::int64_t _time;
    std::string _appId;
    std::string _appName;
    bool _notified;
    std::int32_t _category;
};

}  // namespace LinkdeckBtPwa::WebObjects::Ble::Model
