/*
 * Sends each message over a connection of its own. Send resolves a connector, connects,
 * serializes, encrypts and writes the bytes in a single call, then closes the stream; the end of
 * the stream is what marks the end of the message, as no length is sent. Two scope guards undo the
 * steps on success and on failure alike. The public methods hand the resolver to free coroutines,
 * which therefore do not depend on the client object.
 */
#include "LinkdeckSession/Ipc/Logic/StreamIpcClient.h"

#include <utility>

#include "Common/Cipher/ICipher.h"
#include "Common/Errors/ExceptionUtils.h"
#include "Common/Ipc/IIpcSerialization.h"
#include "Common/Ipc/IIpcStreamConnector.h"
#include "Common/Logging/Logger.h"

namespace LinkdeckSession::Ipc::Logic {

using Brindlewave::Errors::ExceptionUtils;
using Brindlewave::Factory::IClassFactory;
using Brindlewave::Ipc::IIpcStreamConnector;
using Brindlewave::UiCommon::level_enum;
using Brindlewave::UiCommon::Logger;

namespace {

// Hands the connector back to the factory however the call ends.
class ConnectorLease {
public:
    ConnectorLease(std::shared_ptr<IClassFactory> resolver,
                   std::shared_ptr<IIpcStreamConnector> connector)
        : resolver_(std::move(resolver)), connector_(std::move(connector)) {}
    // A copy would release the same connector twice.
    ConnectorLease(const ConnectorLease&) = delete;
    ConnectorLease& operator=(const ConnectorLease&) = delete;
    ~ConnectorLease() {
        // Destructors are noexcept by default, so an exception leaving this one would end the
        // process; it is logged instead.
        try {
            resolver_->Release(connector_);
        } catch (...) {
            Logger::Log(level_enum::err,
                        "releasing the connector failed: " +
                            ExceptionUtils::ToStringNoStack(std::current_exception()));
        }
    }
    [[nodiscard]] IIpcStreamConnector& operator*() const noexcept { return *connector_; }
    [[nodiscard]] IIpcStreamConnector* operator->() const noexcept { return connector_.get(); }

private:
    std::shared_ptr<IClassFactory> resolver_;
    std::shared_ptr<IIpcStreamConnector> connector_;
};

// Closes the stream however the write ends: the server sees the end of the message.
class StreamCloser {
public:
    explicit StreamCloser(std::shared_ptr<plat::net::IByteStream> stream)
        : stream_(std::move(stream)) {}
    StreamCloser(const StreamCloser&) = delete;
    StreamCloser& operator=(const StreamCloser&) = delete;
    ~StreamCloser() {
        if (stream_) {
            // Ends the outgoing data first, so the peer reads an orderly end of stream before the
            // connection goes.
            stream_->ShutdownWrite();
            stream_->Close();
        }
    }

private:
    std::shared_ptr<plat::net::IByteStream> stream_;
};

plat::Task<void> Send(std::shared_ptr<IClassFactory> resolver, plat::ValueSet valueSet) {
    // Declared before the stream's guard and so destroyed after it: the stream is closed first,
    // then the connector is released.
    ConnectorLease connector(resolver, resolver->Resolve<IIpcStreamConnector>());
    auto stream = co_await connector->Connect().ConfigureAwait(false);
    if (!stream) {
        throw plat::InvalidOperationException("The connector gave no stream.");
    }
    // From here on any exception closes the stream. If serializing or encrypting fails, nothing
    // has been written and the server reads an empty message.
    StreamCloser closer(stream);
    Logger::Log("SendMessage - Connected", "SendMessage");

    Logger::Log("SendMessage - Before Serialization", "SendMessage");
    auto serialized = resolver->Resolve<Brindlewave::Ipc::IIpcSerialization>()->Serialize(valueSet);
    Logger::Log("SendMessage - After Serialization", "SendMessage");

    Logger::Log("SendMessage - Before Encrypting", "SendMessage");
    auto cipher = resolver->Resolve<Brindlewave::Cipher::ICipher>();
    // The receiving side has to undo this in reverse: decrypt first, then deserialize.
    auto encrypted = co_await cipher->Encrypt(std::move(serialized)).ConfigureAwait(false);
    Logger::Log("SendMessage - After Encrypting", "SendMessage");

    Logger::Log("SendMessage - Before Writing", "SendMessage");
    co_await stream->WriteAllAsync(plat::net::Bytes(encrypted.begin(), encrypted.end()))
        .ConfigureAwait(false);
    Logger::Log("SendMessage - After Writing", "SendMessage");
}

plat::Task<bool> WaitServer(std::shared_ptr<IClassFactory> resolver) {
    ConnectorLease connector(resolver, resolver->Resolve<IIpcStreamConnector>());
    // Awaiting here, and not just passing the task on, keeps the lease until the answer is in;
    // otherwise the connector would be released while still waiting.
    co_return co_await connector->WaitServerAvailable().ConfigureAwait(false);
}

}  // namespace

StreamIpcClient::StreamIpcClient(std::shared_ptr<IClassFactory> resolver)
    : _resolver(std::move(resolver)) {
    if (!_resolver) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'resolver')");
    }
}

std::shared_ptr<StreamIpcClient> StreamIpcClient::Create(plat::ioc::Resolver& resolver) {
    return std::make_shared<StreamIpcClient>(resolver.Component<IClassFactory>("resolver"));
}

plat::Task<void> StreamIpcClient::SendMessage(plat::ValueSet valueSet) {
    Logger::Log("SendMessage - Begin");
    // The last use of the object in this coroutine: after this line the client may be destroyed
    // while the send is still pending.
    auto resolver = _resolver;
    std::exception_ptr failure;
    try {
        co_await Send(std::move(resolver), std::move(valueSet)).ConfigureAwait(false);
    } catch (...) {
        // Held back so that the closing log line appears for failures too; the caller then gets
        // the same exception.
        failure = std::current_exception();
    }
    Logger::Log("SendMessage - End", "SendMessage");
    if (failure) {
        std::rethrow_exception(failure);
    }
}

plat::Task<bool> StreamIpcClient::WaitAvailable() {
    // The resolver is copied into the coroutine's parameter, so the pending wait does not need
    // this object.
    return WaitServer(_resolver);
}

}  // namespace LinkdeckSession::Ipc::Logic
