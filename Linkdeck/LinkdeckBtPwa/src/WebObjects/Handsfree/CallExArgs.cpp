#include "LinkdeckBtPwa/WebObjects/Handsfree/CallExArgs.h"

#include "Common/Utils/DateTimeExtensions.h"

namespace LinkdeckBtPwa::Handsfree {

CallExArgs::CallExArgs(const DadAV::PhoneCallInfo& info)
    : _values(info.Snapshot()), _startTime(ToScriptTime(_values.StartTime)) {}

std::int64_t CallExArgs::ToScriptTime(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               time - Brindlewave::Utils::DateTimeExtensions::START_TIME)
        .count();
}

}  // namespace LinkdeckBtPwa::Handsfree
