#include "InputWrapper/UwpHIDDeviceClient.h"

#include <exception>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Ipc/IpcExtensions.h"
#include "Common/Logging/Logger.h"
#include "Common/Threading/MainThreadDispatcher.h"
#include "plat/TaskCompletionSource.h"

namespace Brindlewave::InputWrapper {
namespace {

using Errors::ExceptionUtils;
using UiCommon::Logger;
using UiCommon::level_enum;

constexpr const char* kClassKey = "class";
constexpr const char* kFunctionKey = "function";
constexpr const char* kParamKey = "param1";
constexpr const char* kResultKey = "Result";
constexpr const char* kEventKey = "event";
constexpr const char* kDisconnectedEvent = "Disconnected";

// The pipe, its subscription and the instance its messages go to.
struct Shared {
    std::mutex mutex;
    std::shared_ptr<Ipc::IIpcDuplexPipe> pipe;
    plat::EventToken token{};
    std::weak_ptr<UwpHIDDeviceClient> instance;
};

Shared& Statics() {
    static auto& shared = *new Shared();
    return shared;
}

std::shared_ptr<Ipc::IIpcDuplexPipe> CurrentPipe() {
    auto& shared = Statics();
    const std::lock_guard lock(shared.mutex);
    return shared.pipe;
}

plat::ValueSet Request(const char* function) {
    plat::ValueSet request;
    request.Insert(kClassKey, UwpHIDDeviceClient::kClass);
    request.Insert(kFunctionKey, function);
    return request;
}

std::string ErrorLine() { return "ex=" + ExceptionUtils::ToStringNoStack(std::current_exception()); }

}  // namespace

std::shared_ptr<UwpHIDDeviceClient> UwpHIDDeviceClient::Create() {
    std::shared_ptr<UwpHIDDeviceClient> client(new UwpHIDDeviceClient());
    auto& shared = Statics();
    const std::lock_guard lock(shared.mutex);
    shared.instance = client;
    return client;
}

void UwpHIDDeviceClient::SetPipe(std::shared_ptr<Ipc::IIpcDuplexPipe> pipe) {
    Logger::Log(pipe ? "Pipe set" : "Pipe not set", "SetPipe");
    auto& shared = Statics();
    const std::lock_guard lock(shared.mutex);
    if (shared.pipe == pipe) {
        return;
    }
    if (shared.pipe) {
        shared.pipe->MessageReceived().Remove(shared.token);
        shared.token = {};
    }
    shared.pipe = std::move(pipe);
    if (shared.pipe) {
        shared.token = shared.pipe->MessageReceived().Add([](const plat::ValueSet& message, const Ipc::Respond&) {
            std::shared_ptr<UwpHIDDeviceClient> instance;
            {
                auto& statics = Statics();
                const std::lock_guard held(statics.mutex);
                instance = statics.instance.lock();
            }
            if (instance) {
                instance->OnMessageReceived(message);
            }
        });
    }
}

plat::EventToken UwpHIDDeviceClient::add_Disconnected(std::function<void()> handler) {
    return _disconnected.Add(std::move(handler));
}

void UwpHIDDeviceClient::remove_Disconnected(plat::EventToken token) { _disconnected.Remove(token); }

std::int32_t UwpHIDDeviceClient::Connect(const std::string& address) {
    Logger::LogPrivate("address=" + address, "Connect");
    auto request = Request("Connect");
    request.Insert(kParamKey, Ipc::IpcExtensions::TypedParameter("System.String", address));
    const auto dispatcher = Threading::MainThreadDispatcher::Dispatcher();
    if (!dispatcher || dispatcher->HasThreadAccess()) {
        Logger::Log(level_enum::err, "cannot wait for the UI thread to send", "Connect");
        return kNoAnswer;
    }
    // The send holds the only completion source: a send the UI thread drops ends the wait
    // as canceled instead of leaving it for ever.
    plat::TaskCompletionSource<std::int32_t> source;
    const auto answer = source.GetTask();
    auto send = [source = std::move(source), request = std::move(request)]() -> plat::Task<void> {
        source.TrySetResult(co_await SendForResult(request));
    };
    try {
        const auto posted = dispatcher->InvokeAsync(std::move(send));
        if (posted.IsFaulted() || posted.IsCanceled()) {
            Logger::Log(level_enum::err, "the UI thread refused the send", "Connect");
            return kNoAnswer;
        }
        return answer.Get();
    } catch (...) {
        Logger::Log(level_enum::err, ErrorLine(), "Connect");
        return kNoAnswer;
    }
}

plat::Task<std::int32_t> UwpHIDDeviceClient::SendForResult(plat::ValueSet request) {
    const auto pipe = CurrentPipe();
    if (!pipe) {
        Logger::Log(level_enum::err, "Pipe not set", "Connect");
        co_return kNoAnswer;
    }
    try {
        const auto reply = co_await pipe->SendMessageWithResult(std::move(request));
        const auto* result = reply.Find(kResultKey);
        if (result == nullptr) {
            co_return kNoAnswer;
        }
        const auto value = result->AsInt32();
        Logger::Log(fmt::format("Result={0}", value), "Connect");
        co_return value;
    } catch (...) {
        Logger::Log(level_enum::err, ErrorLine(), "Connect");
        co_return kNoAnswer;
    }
}

void UwpHIDDeviceClient::SendReport(std::vector<std::uint8_t> data, std::uint32_t length) {
    Logger::Log(fmt::format("length={0}", length), "SendReport");
    auto request = Request("SendReport");
    request.Insert(kParamKey, Ipc::IpcExtensions::TypedParameter("System.Byte[]", std::move(data)));
    SendWithoutWaiting(std::move(request));
}

void UwpHIDDeviceClient::Disconnect() {
    Logger::LogFunction("Disconnect");
    SendWithoutWaiting(Request("Disconnect"));
}

void UwpHIDDeviceClient::SendWithoutWaiting(plat::ValueSet request) {
    auto send = [request = std::move(request)]() -> plat::Task<void> {
        const auto pipe = CurrentPipe();
        if (!pipe) {
            co_return;
        }
        try {
            (void)co_await pipe->SendMessageWithResult(request);
        } catch (...) {
            Logger::Log(level_enum::err, ErrorLine(), "Send");
        }
    };
    Threading::MainThreadDispatcher::InvokeAsync(std::move(send), true);
}

void UwpHIDDeviceClient::OnMessageReceived(const plat::ValueSet& message) {
    const auto* kind = message.Find(kClassKey);
    if (kind == nullptr || kind->Kind() != plat::ValueKind::String || kind->AsString() != kClass) {
        return;
    }
    const auto* event = message.Find(kEventKey);
    if (event == nullptr || event->Kind() != plat::ValueKind::String) {
        return;
    }
    Logger::Log("evt=" + event->AsString(), "OnMessageReceived");
    if (event->AsString() == kDisconnectedEvent) {
        _disconnected.Raise();
    }
}

}  // namespace Brindlewave::InputWrapper
