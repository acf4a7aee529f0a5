#pragma once

// Names shared with the background call tasks and the caller-information messages.

#include <string_view>

namespace DadAV {

struct HandsfreeConstants {
    static constexpr std::string_view TASKNAME_CALLORIGIN = "CallOriginLookupTaskName";
    static constexpr std::string_view TASKNAME_CALLINCOMING = "CallIncomingTaskName";
    static constexpr std::string_view TASKNAME_CALLDISMISSED = "CallDismissedTaskName";
    static constexpr std::string_view KEY_ID = "id";
    static constexpr std::string_view KEY_NAME = "name";
    static constexpr std::string_view KEY_TYPE = "type";
    static constexpr std::string_view KEY_PATHPHOTO = "pathPhoto";
};

}  // namespace DadAV
