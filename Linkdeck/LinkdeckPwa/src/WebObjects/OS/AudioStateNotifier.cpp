#include "LinkdeckPwa/WebObjects/OS/AudioStateNotifier.h"

#include <fmt/format.h>

#include "Common/Delegates/DelegateExtensions.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "LinkdeckPwa/WebObjects/OS/MessageValueConversion.h"
#include "LinkdeckPwa/WebObjects/ValueText.h"

namespace LinkdeckPwa::WebObjects::OS {

using Brindlewave::Delegates::DelegateExtensions;
using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::Threading::MainThreadDispatcher;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

namespace {
// A free coroutine, so the pipe lives in its frame rather than in a lambda that may go first.
plat::Task<void> SendRefresh(std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> pipe) {
    plat::ValueSet command;
    command.Insert(AudioStateNotifier::kClassKey, AudioStateNotifier::kAudioStateClass);
    command.Insert(AudioStateNotifier::kCommandKey, AudioStateNotifier::kRefreshCommand);
    try {
        co_await pipe->SendMessage(std::move(command));
    } catch (...) {
        Logger::Log(level_enum::err, "ex=" + ExceptionUtils::ToStringNoStack(std::current_exception()), "Refresh");
    }
}
}  // namespace

void AudioStateNotifier::SetPipe(const plat::jsengine::NativeObject& pipe) {
    auto chosen = PipeSlot::FromObject(pipe);
    Logger::Log(chosen ? "Pipe set" : "Pipe not set", "SetPipe");
    pipe_.Set(std::move(chosen), [weak = weak_from_this()](const plat::ValueSet& message,
                                                            const Brindlewave::Ipc::Respond&) {
        if (const auto self = weak.lock()) {
            self->OnMessage(message);
        }
    });
}

void AudioStateNotifier::OnMessage(const plat::ValueSet& message) {
    const plat::Value* messageClass = message.Find(kClassKey);
    if (messageClass == nullptr) {
        return;
    }
    const auto* classText = messageClass->TryGet<std::string>();
    if (classText == nullptr || *classText != kAudioStateClass) {
        return;
    }
    const plat::Value& event = message.At(kEventKey);
    const plat::Value& value = message.At(kValueKey);
    const auto* eventText = event.TryGet<std::string>();
    Logger::Log(fmt::format("event={0}, value={1}", eventText ? *eventText : std::string(), ToText(value)),
                "OnMessage");
    if (eventText == nullptr) {
        return;
    }
    if (*eventText == kHeadsetEvent) {
        const bool plugged = ToBoolean(&value);
        Logger::Log(fmt::format("BtHeadsetPlugged={0}", plugged ? "True" : "False"), "OnMessage");
        if (headset_.HasHandlers()) {
            DelegateExtensions::InvokeConditionally(headset_, *this, plugged);
        }
    } else if (*eventText == kDevicesEvent) {
        const std::int32_t state = ToInt32(&value);
        Logger::Log(fmt::format("Audio devices state={0}", state), "OnMessage");
        if (stateChanged_.HasHandlers()) {
            DelegateExtensions::InvokeConditionally(stateChanged_, *this, state);
        }
    }
}

void AudioStateNotifier::Refresh() {
    Logger::LogFunction("Refresh");
    auto pipe = pipe_.Get();
    if (!pipe) {
        Logger::Log(level_enum::err, "Pipe not set", "Refresh");
        return;
    }
    MainThreadDispatcher::InvokeAsync([pipe = std::move(pipe)] { return SendRefresh(pipe); }, true);
}

}  // namespace LinkdeckPwa::WebObjects::OS
