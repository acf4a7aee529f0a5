/*
 * Maps one request to one answer by its class and function strings, passing a kill request on to
 * the terminator.
 */
#include "LinkdeckCompanion/RequestHandler.h"

#include <string>

namespace LinkdeckCompanion {
namespace {

// A missing key or a value of another type counts as no match; case matters.
bool IsString(const plat::ValueSet& message, std::string_view key, std::string_view text) {
    const auto* value = message.Find(key);
    const auto* string = value == nullptr ? nullptr : value->TryGet<std::string>();
    return string != nullptr && *string == text;
}

}  // namespace

plat::ValueSet RequestHandler::Answer(const plat::ValueSet& message) const {
    plat::ValueSet answer;
    if (IsString(message, CLASS, CLASS_IPCUTILS) && IsString(message, FUNCTION, FUNCTION_KILLPROCESS)) {
        // A missing param1 is passed on as null, which the terminator refuses, so the answer is
        // still a "Result" of false.
        answer.Insert(std::string(RESULT_KILL), terminator_.KillProcess(message.Find(PARAM1)));
    } else if (IsString(message, CLASS, CLASS_HANDSFREEUI)) {
        answer.Insert(std::string(RESULT_HANDSFREE), true);
    }
    return answer;
}

}  // namespace LinkdeckCompanion
