#pragma once

// What the companion answers on its app-service connections: {"class": "IpcUtils",
// "function": "KillProcess", "param1": <pid>} with {"Result": <bool>}, "HandsfreeUi" with
// {"result": true}, anything else with an empty set.
//
// Threads: any.

#include <string_view>
#include <utility>

#include "LinkdeckCompanion/ProcessTerminator.h"
#include "plat/ValueSet.h"

namespace LinkdeckCompanion {

class RequestHandler {
public:
    static constexpr std::string_view CLASS = "class";
    static constexpr std::string_view FUNCTION = "function";
    static constexpr std::string_view PARAM1 = "param1";
    static constexpr std::string_view CLASS_IPCUTILS = "IpcUtils";
    static constexpr std::string_view FUNCTION_KILLPROCESS = "KillProcess";
    static constexpr std::string_view CLASS_HANDSFREEUI = "HandsfreeUi";
    static constexpr std::string_view RESULT_KILL = "Result";
    static constexpr std::string_view RESULT_HANDSFREE = "result";

    explicit RequestHandler(ProcessTerminator terminator) : terminator_(std::move(terminator)) {}

    [[nodiscard]] plat::ValueSet Answer(const plat::ValueSet& message) const;

private:
    ProcessTerminator terminator_;
};

}  // namespace LinkdeckCompanion
