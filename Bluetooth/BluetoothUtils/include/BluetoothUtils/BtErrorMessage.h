#pragma once

// The message of the Bluetooth subsystems' own failures: the general failure's default message
// for the type, then ", error=" and the name of the failure's code.

#include <string>
#include <string_view>

namespace Brindlewave::Bluetooth {

[[nodiscard]] inline std::string BtErrorMessage(std::string_view typeName,
                                                std::string_view errorName) {
    std::string message = "Exception of type '";
    message.append(typeName).append("' was thrown., error=").append(errorName);
    return message;
}

}  // namespace Brindlewave::Bluetooth
