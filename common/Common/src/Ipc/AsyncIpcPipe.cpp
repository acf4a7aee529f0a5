#include "Common/Ipc/AsyncIpcPipe.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "Common/Errors/ExceptionUtils.h"
#include "Common/Ipc/IpcExceptions.h"
#include "Common/Logging/Logger.h"
#include "Common/Tasks/TaskCancellationExtensions.h"
#include "plat/TaskCompletionSource.h"

namespace Brindlewave::Ipc {

using Errors::ExceptionUtils;
using UiCommon::level_enum;
using UiCommon::Logger;

namespace {

const char* BoolText(bool value) {
    return value ? "True" : "False";
}

// How long a disconnect waits for the receives under way before it cancels what still waits;
// a receive ends once its status reply has been handed over, which a closed pipe refuses fast.
constexpr auto kReceivesDrainLimit = std::chrono::seconds(5);

// Counts the receives under way, and tells when none is left.
class ReceivesUnderWay {
public:
    void Enter() {
        std::lock_guard lock(mutex_);
        ++count_;
    }
    void Leave() {
        std::vector<plat::TaskCompletionSource<void>> idle;
        {
            std::lock_guard lock(mutex_);
            if (--count_ == 0) {
                idle.swap(waiters_);
            }
        }
        for (const auto& waiter : idle) {
            (void)waiter.TrySetResult();
        }
    }
    [[nodiscard]] plat::Task<void> Idle() {
        std::lock_guard lock(mutex_);
        if (count_ == 0) {
            return plat::CompletedTask();
        }
        return waiters_.emplace_back().GetTask();
    }

private:
    std::mutex mutex_;
    int count_ = 0;
    std::vector<plat::TaskCompletionSource<void>> waiters_;
};

}  // namespace

struct AsyncIpcPipe::State {
    State(std::shared_ptr<IIpcConnectableDuplexPipe> underlying, AsyncIpcMessageCoder messageCoder,
          std::shared_ptr<Tasks::PendingTasksStore> store)
        : pipe(std::move(underlying)), coder(messageCoder), pendingRequests(std::move(store)) {}

    MessageReceivedEvent messageReceived;
    ConnectionStateChangedEvent connectionStateChanged;
    const std::shared_ptr<IIpcConnectableDuplexPipe> pipe;
    const AsyncIpcMessageCoder coder;
    const std::shared_ptr<Tasks::PendingTasksStore> pendingRequests;
    plat::EventToken messageToken;
    plat::EventToken stateToken;
    std::atomic<bool> disposed{false};
    // A peer may send a result and close at once. The result's status reply goes out before
    // it is resolved, so the close would otherwise cancel a request that was answered.
    ReceivesUnderWay receives;
};

namespace {

// The answer to one received request: sends it as the request's result.
Respond ResultSender(std::shared_ptr<IIpcConnectableDuplexPipe> pipe, AsyncIpcMessageCoder coder,
                     std::optional<std::int32_t> id) {
    return [pipe = std::move(pipe), coder, id](plat::ValueSet answer) -> plat::Task<void> {
        if (!id) {
            return plat::FromException(IpcException("request doesn't contain id"));
        }
        return pipe->SendMessage(coder.BuildResultRequest(std::move(answer), *id));
    };
}

// Holds a receive in the count for as long as it runs.
class Receiving {
public:
    explicit Receiving(std::shared_ptr<AsyncIpcPipe::State> state) : state_(std::move(state)) {
        state_->receives.Enter();
    }
    ~Receiving() { state_->receives.Leave(); }
    Receiving(const Receiving&) = delete;
    Receiving& operator=(const Receiving&) = delete;

private:
    std::shared_ptr<AsyncIpcPipe::State> state_;
};

plat::FireAndForget OnMessageReceived(std::shared_ptr<AsyncIpcPipe::State> state,
                                      plat::ValueSet request, Respond respond) {
    const Receiving receiving(state);
    try {
        Logger::LogFunction("OnMessageReceived");
        // The status reply goes out before the request is looked at any further.
        co_await respond(state->coder.BuildResponse(request));
        const auto id = state->coder.TryGetIdFromRequest(request);
        if (auto payload = state->coder.TryParseMessage(request)) {
            Logger::Log("id=" + (id ? std::to_string(*id) : std::string("null")),
                        "OnMessageReceived");
            if (!state->disposed && state->messageReceived.HasHandlers()) {
                state->messageReceived.Raise(*payload, ResultSender(state->pipe, state->coder, id));
            }
        } else if (auto result = state->coder.TryParseResult(request); result && id) {
            Logger::Log(fmt::format("got result with id={0}", *id), "OnMessageReceived");
            co_await state->pendingRequests->ResolvePendingTask(*id, std::move(*result));
        } else {
            Logger::Log(level_enum::err, "invalid request", "OnMessageReceived");
        }
    } catch (...) {
        Logger::Log(level_enum::err, ExceptionUtils::ToStringNoStack(std::current_exception()),
                    "OnMessageReceived");
    }
}

plat::FireAndForget OnConnectionStateChanged(std::shared_ptr<AsyncIpcPipe::State> state,
                                             bool connected) {
    Logger::Log(fmt::format("connected={0}", BoolText(connected)), "OnConnectionStateChanged");
    state->connectionStateChanged.Raise(connected);
    if (!connected) {
        auto receivesDone = state->receives.Idle();
        if (!receivesDone.IsCompleted()) {
            try {
                co_await Tasks::TaskCancellationExtensions::TimeoutAfter(std::move(receivesDone),
                                                                         kReceivesDrainLimit);
            } catch (const plat::TimeoutException&) {
                Logger::Log(level_enum::warn, "receives still under way", "OnConnectionStateChanged");
            }
        }
        co_await state->pendingRequests->CancelAll();
    }
}

plat::Task<plat::ValueSet> SendWithResult(std::shared_ptr<AsyncIpcPipe::State> state,
                                          plat::ValueSet message) {
    const std::int32_t id = co_await state->pendingRequests->CreatePendingTask();
    std::exception_ptr failure;
    try {
        const auto reply = co_await state->pipe->SendMessageWithResult(
            state->coder.BuildMessageRequest(std::move(message), id));
        state->coder.ValidateResponse(reply);
        auto result = co_await state->pendingRequests->WaitForTask<plat::ValueSet>(id);
        if (!result) {
            // The entry went before its wait began: the pipe disconnected in between.
            throw plat::TaskCanceledException();
        }
        co_return std::move(*result);
    } catch (...) {
        failure = std::current_exception();
    }
    Logger::Log(level_enum::err, "ex=" + ExceptionUtils::ToStringNoStack(failure),
                "SendMessageWithResult");
    co_await state->pendingRequests->DiscardPendingTask(id);
    std::rethrow_exception(failure);
}

}  // namespace

std::shared_ptr<AsyncIpcPipe> AsyncIpcPipe::Create(plat::ioc::Resolver& resolver) {
    auto pipe = resolver.Component<IIpcConnectableDuplexPipe>("pipe");
    const auto coder = resolver.Component<AsyncIpcMessageCoder>("coder");
    return std::make_shared<AsyncIpcPipe>(std::move(pipe), *coder,
                                          resolver.Component<Tasks::PendingTasksStore>("pendingTasksStore"));
}

AsyncIpcPipe::AsyncIpcPipe(std::shared_ptr<IIpcConnectableDuplexPipe> pipe,
                           AsyncIpcMessageCoder coder,
                           std::shared_ptr<Tasks::PendingTasksStore> pendingTasksStore)
    : _state(std::make_shared<State>(std::move(pipe), coder, std::move(pendingTasksStore))) {
    _state->messageToken = _state->pipe->MessageReceived().Add(
        [state = _state](const plat::ValueSet& request, const Respond& respond) {
            if (!state->disposed) {
                OnMessageReceived(state, request, respond);
            }
        });
    _state->stateToken =
        _state->pipe->ConnectionStateChanged().Add([state = _state](bool connected) {
            if (!state->disposed) {
                OnConnectionStateChanged(state, connected);
            }
        });
}

AsyncIpcPipe::~AsyncIpcPipe() {
    Dispose();
}

plat::Task<void> AsyncIpcPipe::SendMessage(plat::ValueSet message) {
    return _state->pipe->SendMessage(_state->coder.BuildMessageRequest(std::move(message)));
}

plat::Task<plat::ValueSet> AsyncIpcPipe::SendMessageWithResult(plat::ValueSet message) {
    return SendWithResult(_state, std::move(message));
}

IIpcDuplexPipe::MessageReceivedEvent& AsyncIpcPipe::MessageReceived() {
    return _state->messageReceived;
}

IIpcConnectableDuplexPipe::ConnectionStateChangedEvent& AsyncIpcPipe::ConnectionStateChanged() {
    return _state->connectionStateChanged;
}

bool AsyncIpcPipe::IsConnected() const {
    return _state->pipe->IsConnected();
}

void AsyncIpcPipe::Dispose() {
    if (_state->disposed.exchange(true)) {
        return;
    }
    Logger::LogFunction("Dispose");
    _state->pipe->MessageReceived().Remove(_state->messageToken);
    _state->pipe->ConnectionStateChanged().Remove(_state->stateToken);
    plat::Detach(_state->pendingRequests->CancelAll());
}

}  // namespace Brindlewave::Ipc
