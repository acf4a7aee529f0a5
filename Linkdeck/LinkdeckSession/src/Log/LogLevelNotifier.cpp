#include "LinkdeckSession/Log/LogLevelNotifier.h"

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Ipc/IpcExtensions.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "LinkdeckPwa/WebObjects/Config/ExternalConfig.h"

namespace LinkdeckSession::Log {
namespace {

using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

plat::Task<void> SendOnMainThread(std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe,
                                  level_enum level, bool privateEnabled) {
    try {
        plat::ValueSet message;
        message.Insert(std::string(LogLevelNotifier::kClassKey), std::string(LogLevelNotifier::kClassValue));
        message.Insert(std::string(LogLevelNotifier::kLogLevelKey), static_cast<std::int32_t>(level));
        message.Insert(std::string(LogLevelNotifier::kPrivateKey), privateEnabled);
        co_await Brindlewave::Ipc::IpcExtensions::SendMessageSafe(std::move(pipe), std::move(message));
    } catch (...) {
        Logger::Log(level_enum::err,
                    "ex=" + Brindlewave::Errors::ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "SendSettings");
    }
}

}  // namespace

LogLevelNotifier::~LogLevelNotifier() { Unsubscribe(); }

void LogLevelNotifier::SetPipe(std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe) {
    Logger::Log(pipe ? "Pipe set" : "Pipe not set");
    std::lock_guard lock(mutex_);
    Unsubscribe();
    pipe_ = std::move(pipe);
    if (!pipe_) {
        return;
    }
    std::weak_ptr<LogLevelNotifier> weak = weak_from_this();
    token_ = pipe_->ConnectionStateChanged().Add([weak](bool connected) {
        if (auto self = weak.lock()) {
            self->OnConnectionStateChanged(connected);
        }
    });
}

void LogLevelNotifier::Unsubscribe() {
    if (pipe_) {
        pipe_->ConnectionStateChanged().Remove(token_);
    }
}

void LogLevelNotifier::OnConnectionStateChanged(bool connected) {
    Logger::Log(connected ? "Connected=True" : "Connected=False");
    if (!connected) {
        return;
    }
    const auto config = LinkdeckPwa::WebObjects::Config::ExternalConfig::GetInstance();
    SendSettings(static_cast<level_enum>(config->LogLevel()), !config->DisablePrivateLogs());
}

void LogLevelNotifier::SendSettings(level_enum level, bool privateEnabled) {
    std::shared_ptr<Brindlewave::Ipc::IIpcConnectableDuplexPipe> pipe;
    {
        std::lock_guard lock(mutex_);
        pipe = pipe_;
    }
    if (!pipe) {
        Logger::Log(level_enum::err, "Pipe not set");
        return;
    }
    auto send = [pipe, level, privateEnabled]() { return SendOnMainThread(pipe, level, privateEnabled); };
    Brindlewave::Threading::MainThreadDispatcher::InvokeAsync(std::move(send), true);
}

}  // namespace LinkdeckSession::Log
