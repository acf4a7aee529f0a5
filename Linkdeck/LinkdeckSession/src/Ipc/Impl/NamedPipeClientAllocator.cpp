/*
 * Opens the client end of the background task pipe and gives out the stream only after the
 * validator has accepted the peer. The connector does the waiting and opening; the last accepted
 * stream is also remembered here so that Dispose or the destructor can close it. A mutex guards
 * that one pointer.
 */
#include "LinkdeckSession/Ipc/Impl/NamedPipeClientAllocator.h"

#include <utility>

#include "Common/Logging/Logger.h"
#include "LinkdeckSession/Ipc/Impl/Constants.h"

namespace LinkdeckSession::Ipc::Impl {

using Brindlewave::UiCommon::Logger;

NamedPipeClientAllocator::NamedPipeClientAllocator(
    std::shared_ptr<NamePipeClientFix::NamedPipeConnector> connector,
    std::shared_ptr<Interfaces::IPipeClientValidator> validator)
    : connector_(std::move(connector)), _validator(std::move(validator)) {
    if (!connector_ || !_validator) {
        throw plat::ArgumentNullException("Value cannot be null.");
    }
}

std::shared_ptr<NamedPipeClientAllocator> NamedPipeClientAllocator::Create(
    plat::ioc::Resolver& resolver) {
    auto connector = resolver.Component<NamePipeClientFix::NamedPipeConnector>("connector");
    return std::make_shared<NamedPipeClientAllocator>(
        std::move(connector), resolver.Component<Interfaces::IPipeClientValidator>("validator"));
}

// The stream handed out by Connect is closed here too, so its user must keep this object alive
// while the stream is in use.
NamedPipeClientAllocator::~NamedPipeClientAllocator() { Dispose(); }

plat::Task<std::shared_ptr<plat::net::IByteStream>> NamedPipeClientAllocator::Connect(
    plat::CancellationToken ct) {
    Logger::Log("before connecting", "Connect");
    auto stream = co_await connector_->Connect(
        std::string(Constants::BACKGROUND_TASK_COMMUNICATION_PIPE), ct);
    Logger::Log("After connecting", "Connect");
    try {
        _validator->Validate(*stream);
    } catch (...) {
        // A refused peer gets no bytes from us, and the caller sees the validator's own exception.
        stream->Close();
        throw;
    }
    Logger::Log("After validation", "Connect");
    {
        // Taken only after the last co_await, so the lock is never held across a suspension.
        std::lock_guard lock(mutex_);
        _pipe = stream;
    }
    co_return stream;
}

plat::Task<bool> NamedPipeClientAllocator::WaitServerAvailable(plat::CancellationToken ct) {
    try {
        co_await connector_->WaitAvailable(
            std::string(Constants::BACKGROUND_TASK_COMMUNICATION_PIPE), ct);
    } catch (const plat::IOException&) {
        co_return false;
    }
    co_return true;
}

void NamedPipeClientAllocator::Dispose() {
    std::shared_ptr<plat::net::IByteStream> stream;
    {
        std::lock_guard lock(mutex_);
        // Moving the pointer out leaves _pipe null, so a second call, such as the destructor after
        // an explicit Dispose, does nothing. The close itself then runs outside the lock.
        stream = std::move(_pipe);
    }
    if (stream) {
        Logger::Log("Dispose", "Dispose");
        stream->Close();
    }
}

}  // namespace LinkdeckSession::Ipc::Impl
