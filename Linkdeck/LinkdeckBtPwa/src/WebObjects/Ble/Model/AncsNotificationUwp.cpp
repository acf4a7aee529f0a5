#include "LinkdeckBtPwa/WebObjects/Ble/Model/AncsNotificationUwp.h"

#include "Common/Utils/DateTimeExtensions.h"

namespace LinkdeckBtPwa::WebObjects::Ble::Model {

using Brindlewave::Utils::DateTimeExtensions;

AncsNotificationUwp::AncsNotificationUwp(
    const Brindlewave::Bluetooth::BleClient::Gatt::AncsNotification& notification)
    : _id(notification.Id()),
      _title(notification.Title()),
      _subtitle(notification.Subtitle()),
      _message(notification.Message()),
      _time(DateTimeExtensions::ToJSTime(DateTimeExtensions::TimePoint(
          std::chrono::duration_cast<DateTimeExtensions::TimePoint::duration>(
              notification.Time().time_since_epoch())))),
      _appId(notification.AppId()),
      _appName(notification.AppName()),
      _notified(notification.Notified()),
      _category(static_cast<std::int32_t>(notification.Category())) {}

}  // namespace LinkdeckBtPwa::WebObjects::Ble::Model
