#include "LinkdeckPwa/WebObjects/ActiveDeviceIndicator.h"

#include <fmt/format.h>

#include "Common/Logging/Logger.h"

namespace LinkdeckPwa::WebObjects {

using Brindlewave::UiCommon::Logger;

void ActiveDeviceIndicator::SetActiveDevice(bool active, bool isIos) {
    Logger::Log(fmt::format("ActiveDevice={0}, isIos={1}", active ? "True" : "False", isIos ? "True" : "False"),
                "SetActiveDevice");
    {
        std::lock_guard lock(mutex_);
        activeDevice_ = active;
        isIos_ = isIos;
    }
    changed_.Raise();
}

bool ActiveDeviceIndicator::ActiveDevice() const {
    std::lock_guard lock(mutex_);
    return activeDevice_;
}

void ActiveDeviceIndicator::ActiveDevice(bool active) {
    std::lock_guard lock(mutex_);
    activeDevice_ = active;
}

std::optional<bool> ActiveDeviceIndicator::IsIos() const {
    std::lock_guard lock(mutex_);
    return isIos_;
}

void ActiveDeviceIndicator::IsIos(std::optional<bool> isIos) {
    std::lock_guard lock(mutex_);
    isIos_ = isIos;
}

}  // namespace LinkdeckPwa::WebObjects
