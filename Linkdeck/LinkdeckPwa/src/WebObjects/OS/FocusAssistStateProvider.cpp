#include "LinkdeckPwa/WebObjects/OS/FocusAssistStateProvider.h"

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"

namespace LinkdeckPwa::WebObjects::OS {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::Tasks::TaskCancellationExtensions;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

namespace {
constexpr const char* kClassKey = "class";
constexpr const char* kFunctionKey = "function";
constexpr const char* kFocusAssistClass = "FocusAssist";
constexpr const char* kGetState = "GetState";
constexpr const char* kProfileKey = "Profile";
constexpr const char* kProfileCodeKey = "ProfileCode";
constexpr const char* kAppAllowedKey = "AppAllowed";
constexpr const char* kCallsAllowedKey = "CallsAllowed";

// An allowance from the answer: a boolean replaces the default, anything else keeps it.
void ReadAllowance(const plat::ValueSet& answer, const char* key, bool& allowance) {
    const plat::Value* value = answer.Find(key);
    if (value == nullptr) {
        return;
    }
    if (const auto* flag = value->TryGet<bool>()) {
        allowance = *flag;
    }
    Logger::Log(fmt::format("{0}={1}", key, allowance ? "True" : "False"), "GetDetailedState");
}
}  // namespace

void FocusAssistStateProvider::SetPipe(const plat::jsengine::NativeObject& pipe) {
    auto chosen = PipeSlot::FromObject(pipe);
    Logger::Log(chosen ? "Pipe set" : "Pipe not set", "SetPipe");
    pipe_.Set(std::move(chosen), nullptr);
}

plat::Task<std::optional<plat::ValueSet>> FocusAssistStateProvider::SendRequest() {
    const auto pipe = pipe_.Get();
    if (!pipe) {
        Logger::Log(level_enum::err, "Pipe not set", "SendRequest");
        co_return std::nullopt;
    }
    plat::ValueSet query;
    query.Insert(kClassKey, kFocusAssistClass);
    query.Insert(kFunctionKey, kGetState);
    std::exception_ptr failure;
    try {
        auto answered = TaskCancellationExtensions::TimeoutAfter(pipe->SendMessageWithResult(std::move(query)),
                                                                 kQueryTimeout);
        auto result = co_await answered;
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::Log(level_enum::err, "ex=" + ExceptionUtils::ToStringNoStack(failure), "SendRequest");
    co_return std::nullopt;
}

plat::Task<std::shared_ptr<FocusAssistArgs>> FocusAssistStateProvider::GetDetailedState() {
    const auto self = shared_from_this();
    auto sent = SendRequest();
    const auto answer = co_await sent;
    if (!answer) {
        co_return std::make_shared<FocusAssistArgs>();
    }
    co_return FromAnswer(*answer);
}

std::shared_ptr<FocusAssistArgs> FocusAssistStateProvider::FromAnswer(const plat::ValueSet& answer) {
    auto args = std::make_shared<FocusAssistArgs>();
    const plat::Value* profile = answer.Find(kProfileKey);
    const plat::Value* code = answer.Find(kProfileCodeKey);
    if (profile != nullptr && code != nullptr) {
        const auto* name = profile->TryGet<std::string>();
        const auto* number = code->TryGet<std::int32_t>();
        Logger::Log(fmt::format("profile={0}, profileCode={1}", name ? *name : std::string(),
                                number ? std::to_string(*number) : std::string()),
                    "GetDetailedState");
        args->SetProfile(number ? *number : static_cast<std::int32_t>(FocusAssistProfile::Failed));
    }
    bool appAllowed = args->AppAllowed();
    ReadAllowance(answer, kAppAllowedKey, appAllowed);
    args->SetAppAllowed(appAllowed);
    bool callsAllowed = args->CallsAllowed();
    ReadAllowance(answer, kCallsAllowedKey, callsAllowed);
    args->SetCallsAllowed(callsAllowed);
    return args;
}

}  // namespace LinkdeckPwa::WebObjects::OS
