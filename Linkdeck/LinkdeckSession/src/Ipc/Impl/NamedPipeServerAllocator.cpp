/*
 * Accepts connections on the server's listener and passes on only those whose peer the validator
 * accepts. A refused connection is closed and the validator's exception goes to the caller, so one
 * Accept call yields one validated stream or throws; it does not go on to the next connection by
 * itself.
 */
#include "LinkdeckSession/Ipc/Impl/NamedPipeServerAllocator.h"

#include <utility>

#include "Common/Logging/Logger.h"

namespace LinkdeckSession::Ipc::Impl {

using Brindlewave::UiCommon::Logger;

NamedPipeServerAllocator::NamedPipeServerAllocator(
    std::shared_ptr<plat::net::UnixListener> listener,
    std::shared_ptr<Interfaces::IPipeServerValidator> validator)
    : _pipeServer(std::move(listener)), _validator(std::move(validator)) {
    if (!_validator) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'validator')");
    }
}

std::shared_ptr<NamedPipeServerAllocator> NamedPipeServerAllocator::Create(
    plat::ioc::Resolver& resolver) {
    auto listener = resolver.Component<plat::net::UnixListener>("listener");
    return std::make_shared<NamedPipeServerAllocator>(
        std::move(listener), resolver.Component<Interfaces::IPipeServerValidator>("validator"));
}

plat::Task<std::shared_ptr<plat::net::IByteStream>> NamedPipeServerAllocator::Accept(
    plat::CancellationToken ct) {
    Logger::Log("before waiting for connection", "Accept");
    auto stream = co_await _pipeServer.Accept(ct);
    Logger::Log("got connection", "Accept");
    try {
        _validator->Validate(*stream);
    } catch (...) {
        // Nobody else holds the refused stream yet, so it has to be closed before the exception
        // leaves.
        stream->Close();
        throw;
    }
    Logger::Log("connection validated", "Accept");
    co_return stream;
}

// Closes nothing: an accepted stream belongs to whoever awaited Accept.
void NamedPipeServerAllocator::Dispose() {
    Logger::Log("Dispose", "Dispose");
}

}  // namespace LinkdeckSession::Ipc::Impl
