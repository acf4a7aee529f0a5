#pragma once

// Whether debug lines can be written, for the Data Source path that asks once per value. The
// facade's own switch is read inline first, so with logging off a value costs no call.

#include <atomic>

#include "Common/Logging/Logger.h"

namespace Brindlewave::Bluetooth::BleClient::Gatt {

[[nodiscard]] inline bool DebugLogging() noexcept {
    return UiCommon::Logger::Enabled.load(std::memory_order_relaxed) &&
           UiCommon::Logger::IsEnabled(UiCommon::level_enum::debug);
}

}  // namespace Brindlewave::Bluetooth::BleClient::Gatt
