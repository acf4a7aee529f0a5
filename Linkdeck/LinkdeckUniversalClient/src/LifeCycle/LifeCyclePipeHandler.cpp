/*
 * Listens on the companion's pipe for life-cycle messages and raises an event when one asks the
 * app to quit. Listen subscribes and Dispose unsubscribes, with both guarded by one mutex and a
 * pair of flags. A message has to carry the life-cycle class before its command is looked at.
 */
#include "LinkdeckUniversalClient/LifeCycle/LifeCyclePipeHandler.h"

#include <string>
#include <string_view>
#include <utility>

#include "Common/Logging/Logger.h"
#include "plat/Exception.h"

namespace LinkdeckUniversalClient::LifeCycle {
namespace {

using Brindlewave::UiCommon::Logger;

constexpr std::string_view kClassKey = "class";
constexpr std::string_view kCommandKey = "command";
constexpr std::string_view kLifeCycleClass = "LifeCycle";
constexpr std::string_view kQuitCommand = "quit";

// The string under `key`; a missing value or one of another kind gives none.
const std::string* StringAt(const plat::ValueSet& message, std::string_view key) {
    const auto* value = message.Find(key);
    return value != nullptr ? value->TryGet<std::string>() : nullptr;
}

}  // namespace

LifeCyclePipeHandler::LifeCyclePipeHandler(std::shared_ptr<Brindlewave::Ipc::IIpcDuplexPipe> pipe)
    : _pipe(std::move(pipe)) {
    // Rejected here, so the other methods can use _pipe without a null check.
    if (!_pipe) {
        throw plat::ArgumentNullException("Value cannot be null.");
    }
}

std::shared_ptr<LifeCyclePipeHandler> LifeCyclePipeHandler::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<LifeCyclePipeHandler>(
        resolver.Component<Brindlewave::Ipc::IIpcDuplexPipe>("pipe"));
}

// Does nothing more if Dispose was already called.
LifeCyclePipeHandler::~LifeCyclePipeHandler() { Dispose(); }

// Separate from the constructor because weak_from_this needs an owning shared_ptr, which does not
// exist during construction. A second call, or one after Dispose, has no effect.
void LifeCyclePipeHandler::Listen() {
    std::lock_guard lock(_mutex);
    if (_listening || _disposed) {
        return;
    }
    _listening = true;
    _messageToken = _pipe->MessageReceived().Add(
        [weak = weak_from_this()](const plat::ValueSet& message, const Brindlewave::Ipc::Respond&) {
            if (const auto self = weak.lock()) {
                self->OnMessageReceived(message);
            }
        });
}

void LifeCyclePipeHandler::Dispose() {
    std::lock_guard lock(_mutex);
    if (_disposed) {
        return;
    }
    _disposed = true;
    // The token is valid only after Listen has subscribed.
    if (_listening) {
        _pipe->MessageReceived().Remove(_messageToken);
    }
}

void LifeCyclePipeHandler::OnMessageReceived(const plat::ValueSet& message) {
    const auto* messageClass = StringAt(message, kClassKey);
    // Messages for other classes share the pipe and are skipped silently.
    if (messageClass == nullptr || *messageClass != kLifeCycleClass) {
        return;
    }
    const auto* found = StringAt(message, kCommandKey);
    // A missing or non-string command becomes an empty string, which ends up in the unexpected
    // branch below.
    const std::string command = found != nullptr ? *found : std::string();
    Logger::Log("command=" + command, "OnMessageReceived");
    if (command == kQuitCommand) {
        _quitRequested.Raise();
    } else {
        Logger::Log("Unexpected command " + command, "OnMessageReceived");
    }
}

}  // namespace LinkdeckUniversalClient::LifeCycle
