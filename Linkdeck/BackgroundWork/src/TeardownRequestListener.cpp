/*
 * Listens on an IPC pipe for a request to die, remembers the pipe that carried it and raises
 * suspendRequested_; Respond later sends the answer on that same pipe. A disconnect withdraws the
 * request by clearing the suspended flag and the requester. The pipe, the flag and the requester
 * are guarded by mutex_, which is released before the event is raised and before the answer is
 * sent.
 */
#include "BackgroundWork/TeardownRequestListener.h"

#include <utility>

#include "BackgroundWork/MessageKeys.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Logging/Logger.h"
#include "Common/Patterns/Singleton.h"
#include "fmt/format.h"

namespace BackgroundWork {
namespace {

using Brindlewave::Ipc::IIpcConnectableDuplexPipe;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

}  // namespace

std::shared_ptr<TeardownRequestListener> TeardownRequestListener::Instance() {
    return Brindlewave::Patterns::Singleton<TeardownRequestListener>::Instance();
}

void TeardownRequestListener::SetPipe(std::shared_ptr<IIpcConnectableDuplexPipe> pipe) {
    Logger::Log(std::string("Pipe ") + (pipe ? "" : "not ") + "set", "SetPipe");
    std::lock_guard lock(mutex_);
    // Setting the same pipe again keeps the existing registrations.
    if (pipe == pipe_) {
        return;
    }
    // The old pipe's handlers go before it is replaced. A null pipe therefore just unsubscribes; a
    // request already noted stays noted.
    messageRegistration_.Reset();
    connectionRegistration_.Reset();
    pipe_ = std::move(pipe);
    if (!pipe_) {
        return;
    }
    std::weak_ptr<TeardownRequestListener> weak = weak_from_this();
    // Held weakly, because a pipe owned by its own handler would keep itself alive.
    std::weak_ptr<IIpcConnectableDuplexPipe> carrier = pipe_;
    messageRegistration_ = {pipe_->MessageReceived(),
                            [weak, carrier](const plat::ValueSet& message, const Brindlewave::Ipc::Respond&) {
                                auto self = weak.lock();
                                auto pipe = carrier.lock();
                                if (self && pipe) {
                                    // Passes the pipe that brought the message, not pipe_, which
                                    // may have been replaced since.
                                    self->OnMessage(pipe, message);
                                }
                            }};
    connectionRegistration_ = {pipe_->ConnectionStateChanged(), [weak](bool connected) {
                                   if (auto self = weak.lock()) {
                                       self->OnConnectionStateChanged(connected);
                                   }
                               }};
}

void TeardownRequestListener::OnMessage(const std::shared_ptr<IIpcConnectableDuplexPipe>& carrier,
                                        const plat::ValueSet& message) {
    // The key's presence is enough; its value is not read.
    if (message.Find(MessageKeys::kDie) == nullptr) {
        return;
    }
    Logger::Log("got a request to die", "OnMessage");
    {
        std::lock_guard lock(mutex_);
        suspended_ = true;
        requester_ = carrier;
    }
    // Raised after the state is set, so handlers see Suspended() return true, and outside the
    // lock, because Suspended and Respond take mutex_ themselves.
    suspendRequested_.Raise();
}

void TeardownRequestListener::OnConnectionStateChanged(bool connected) {
    if (connected) {
        return;
    }
    Logger::Log("Pipe got disconnected - resetting state.", "OnConnectionStateChanged");
    std::lock_guard lock(mutex_);
    suspended_ = false;
    requester_.reset();
}

plat::Task<void> TeardownRequestListener::Respond() {
    Logger::Log("before responding to die", "Respond");
    std::shared_ptr<IIpcConnectableDuplexPipe> requester;
    {
        std::lock_guard lock(mutex_);
        // Taking the requester out means one request gets at most one answer; a second call finds
        // null and only warns. The suspended flag stays set until a disconnect.
        requester = std::exchange(requester_, nullptr);
    }
    if (!requester) {
        Logger::Log(level_enum::warn, "no request to die to answer", "Respond");
        co_return;
    }
    plat::ValueSet answer;
    answer.Insert(std::string(MessageKeys::kDie), std::string(MessageKeys::kDieDone));
    try {
        // A failed send is logged, not thrown, and not repeated, as the requester is already
        // cleared.
        co_await requester->SendMessage(std::move(answer));
    } catch (...) {
        Logger::Log(level_enum::err,
                    fmt::format("failed sending response {0}",
                                Brindlewave::Errors::ExceptionUtils::ToStringNoStack(std::current_exception())),
                    "Respond");
    }
}

bool TeardownRequestListener::Suspended() const {
    std::lock_guard lock(mutex_);
    return suspended_;
}

}  // namespace BackgroundWork
