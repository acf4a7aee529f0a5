#include "LinkdeckSession/Handsfree/HandsfreeUiProxy.h"

#include <fmt/format.h>

#include <utility>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"

namespace LinkdeckSession::Handsfree {
namespace {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

constexpr std::string_view kClassKey = "class";
constexpr std::string_view kFunctionKey = "function";
constexpr std::string_view kCallIdKey = "CallId";
constexpr std::string_view kArgKey = "arg";
constexpr std::string_view kArgsKey = "args";
constexpr std::string_view kResultKey = "result";

template <typename T>
const T* Member(const plat::ValueSet& message, std::string_view key) {
    const plat::Value* value = message.Find(key);
    return value == nullptr ? nullptr : value->TryGet<T>();
}

std::string_view TrueFalse(bool value) { return value ? "True" : "False"; }

// Lets the service's call run on, logging a failure.
plat::FireAndForget Observe(plat::Task<void> call, std::string function) {
    try {
        co_await call.ConfigureAwait(false);
    } catch (...) {
        Logger::Log(level_enum::err,
                    function + " failed: " +
                        Brindlewave::Errors::ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "OnMessage");
    }
}

plat::FireAndForget Start(plat::Task<void> update) {
    co_await update.ConfigureAwait(false);
}

}  // namespace

HandsfreeUiProxy::HandsfreeUiProxy(std::shared_ptr<IHandsfreeUiService> hfService)
    : _hfService(std::move(hfService)) {
    if (!_hfService) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'hfService')");
    }
}

std::shared_ptr<HandsfreeUiProxy> HandsfreeUiProxy::Make(std::shared_ptr<IHandsfreeUiService> hfService) {
    std::shared_ptr<HandsfreeUiProxy> proxy(new HandsfreeUiProxy(std::move(hfService)));
    proxy->SubscribeService();
    return proxy;
}

std::shared_ptr<HandsfreeUiProxy> HandsfreeUiProxy::Create(plat::ioc::Resolver& resolver) {
    return Make(resolver.Component<IHandsfreeUiService>("hfService"));
}

HandsfreeUiProxy::~HandsfreeUiProxy() {
    _hfService->NewPhoneCall().Remove(newCallToken_);
    _hfService->UpdatePhoneCall().Remove(updateCallToken_);
    _hfService->ShowConnectionState().Remove(showToken_);
    _hfService->ConnectionError().Remove(errorToken_);
    std::lock_guard lock(mutex_);
    Unsubscribe();
}

void HandsfreeUiProxy::SubscribeService() {
    std::weak_ptr<HandsfreeUiProxy> weak = weak_from_this();
    auto callHandler = [weak](std::string function) {
        return [weak, function](const HandsfreeCallEvent& call) {
            auto self = weak.lock();
            if (!self) return;
            Logger::Log(fmt::format("callId={0}, status={1}", call.callId, call.status), function);
            Start(self->UpdateUi(function, call.json));
        };
    };
    newCallToken_ = _hfService->NewPhoneCall().Add(callHandler("NewCall"));
    updateCallToken_ = _hfService->UpdatePhoneCall().Add(callHandler("UpdateCall"));
    showToken_ = _hfService->ShowConnectionState().Add([weak](bool show) {
        auto self = weak.lock();
        if (!self) return;
        Logger::Log(fmt::format("show={0}", TrueFalse(show)), "ShowConnectionState");
        Start(self->UpdateUi("ShowConnection", std::string(TrueFalse(show))));
    });
    errorToken_ = _hfService->ConnectionError().Add([weak](const HandsfreeErrorEvent& error) {
        auto self = weak.lock();
        if (!self) return;
        Logger::Log(fmt::format("popup={0}, title=${1}, text=${2}", TrueFalse(error.popup),
                                error.title, error.text),
                    "ConnectionError");
        Start(self->UpdateUi("ShowError", error.json));
    });
}

void HandsfreeUiProxy::Unsubscribe() {
    if (_pipe) {
        _pipe->MessageReceived().Remove(pipeToken_);
    }
    _pipe.reset();
}

void HandsfreeUiProxy::SetPipe(std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> pipe) {
    Logger::Log(pipe ? "Pipe set" : "Pipe not set", "SetPipe");
    std::lock_guard lock(mutex_);
    if (pipe == _pipe) {
        return;
    }
    Unsubscribe();
    _pipe = std::move(pipe);
    if (!_pipe) {
        return;
    }
    std::weak_ptr<HandsfreeUiProxy> weak = weak_from_this();
    pipeToken_ = _pipe->MessageReceived().Add(
        [weak](const plat::ValueSet& message, const Brindlewave::Ipc::Respond&) {
            if (auto self = weak.lock()) {
                self->OnMessage(message);
            }
        });
}

void HandsfreeUiProxy::OnMessage(const plat::ValueSet& message) {
    const auto* klass = Member<std::string>(message, kClassKey);
    if (klass == nullptr || *klass != CLASS) {
        return;
    }
    const auto* functionValue = Member<std::string>(message, kFunctionKey);
    const std::string function = functionValue ? *functionValue : std::string();
    const auto* callIdValue = Member<std::string>(message, kCallIdKey);
    const std::string callId = callIdValue ? *callIdValue : std::string();
    Logger::Log("function=" + function + ", callId = " + callId, "OnMessage");

    const auto* flag = Member<bool>(message, kArgKey);
    const auto* keys = Member<std::string>(message, kArgKey);
    auto missing = [](std::string_view what) {
        Logger::Log(level_enum::err, "No argument for " + std::string(what), "OnMessage");
    };
    if (function == "Audio") {
        if (!flag) return missing("audio");
        Observe(_hfService->Audio(callId, *flag), function);
    } else if (function == "Mute") {
        if (!flag) return missing("mute");
        Observe(_hfService->Mute(callId, *flag), function);
    } else if (function == "Hold") {
        if (!flag) return missing("hold");
        Observe(_hfService->Hold(callId, *flag), function);
    } else if (function == "Hangup") {
        Observe(_hfService->Hangup(callId), function);
    } else if (function == "Keypad") {
        if (!keys) return missing("keypad");
        Observe(_hfService->Keypad(callId, *keys), function);
    } else if (function == "Connect") {
        Observe(_hfService->DoConnect(), function);
    } else if (function == "Disconnect") {
        Observe(_hfService->DoDisconnect(), function);
    } else {
        Logger::Log(level_enum::err, "Unsupported function: " + function, "OnMessage");
    }
}

plat::Task<void> HandsfreeUiProxy::UpdateUi(std::string function, std::string args) {
    std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> pipe;
    {
        std::lock_guard lock(mutex_);
        pipe = _pipe;
    }
    Logger::LogPrivate("args=" + args, "UpdateUi");
    if (!pipe) {
        Logger::Log(level_enum::err, "Pipe not set", "UpdateUi");
        co_return;
    }
    plat::ValueSet message;
    message.Insert(std::string(kClassKey), std::string(CLASS));
    message.Insert(std::string(kFunctionKey), function);
    message.Insert(std::string(kArgsKey), std::move(args));
    try {
        const auto reply = co_await pipe->SendMessageWithResult(std::move(message)).ConfigureAwait(false);
        if (const auto* result = Member<bool>(reply, kResultKey)) {
            Logger::Log(fmt::format("Result of {0} is {1} ", function, TrueFalse(*result)), "UpdateUi");
        } else {
            Logger::Log(level_enum::err, "No result in response", "UpdateUi");
        }
    } catch (...) {
        Logger::Log(level_enum::err,
                    "ex=" + Brindlewave::Errors::ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "UpdateUi");
    }
}

}  // namespace LinkdeckSession::Handsfree
