#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/TransportWriteHandler.h"

#include <limits>
#include <string>

#include "Common/Logging/Logger.h"
#include "LinkdeckPwa/WebObjects/RpcLayer/RpcTransport/PacketCutting.h"
#include "PacketEncoder.h"
#include "plat/Exception.h"

namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport {

using Brindlewave::UiCommon::Logger;

namespace {

constexpr const char* kPassMember = "SendInternal";

std::string MessageOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& known) {
        return known.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

TransportWriteHandler::TransportWriteHandler(std::unique_ptr<ITransportWriter> writer)
    : writer_(std::move(writer)), encoder_(std::make_unique<PacketEncoder>()) {
    if (!writer_) {
        throw plat::ArgumentNullException("The transport writer must not be null.");
    }
}

TransportWriteHandler::~TransportWriteHandler() = default;

plat::Task<bool> TransportWriteHandler::Send(std::vector<std::uint8_t> buffer) {
    std::shared_ptr<WriteRequest> request;
    try {
        request = std::make_shared<WriteRequest>(std::move(buffer));
    } catch (...) {
        return plat::FromException<bool>(std::current_exception());
    }
    const auto result = SendInternal(request, true);
    if (result.end == PassEnd::Busy) {
        return plat::FromException<bool>(plat::InvalidOperationException(
            "A send is already pending; wait until the transport can send again."));
    }
    return request->taskCompletionSource.GetTask();
}

void TransportWriteHandler::BufferingChanged() {
    std::shared_ptr<WriteRequest> request;
    {
        std::lock_guard lock(mutex_);
        request = writeState_;
    }
    if (request) {
        // The pass checks again, under the mutex, that this request is still the pending one
        // and that the channel has room.
        (void)SendInternal(request, false);
    }
}

bool TransportWriteHandler::IsSendPending() const noexcept {
    return pending_.load(std::memory_order_acquire);
}

TransportWriteHandler::PassResult TransportWriteHandler::SendInternal(
    const std::shared_ptr<WriteRequest>& request, bool fresh) {
    PassResult result;
    {
        std::lock_guard lock(mutex_);
        if (fresh && writeState_) {
            return {PassEnd::Busy, nullptr};
        }
        if (!fresh && writeState_ != request) {
            return {PassEnd::NotPending, nullptr};
        }
        result = WritePacketsLocked(request);
    }
    // Outside the mutex: a continuation may send again at once.
    if (result.end == PassEnd::Written) {
        (void)request->taskCompletionSource.TrySetResult(true);
    } else if (result.end == PassEnd::Failed) {
        (void)request->taskCompletionSource.TrySetException(result.failure);
    }
    return result;
}

TransportWriteHandler::PassResult TransportWriteHandler::WritePacketsLocked(
    const std::shared_ptr<WriteRequest>& pending) {
    auto& request = *pending;
    const auto& buffer = request.buffer;
    try {
        const auto packet_size = writer_->PacketSize();
        const auto count = PacketCount(buffer.size(), packet_size);
        if (count > std::numeric_limits<std::uint32_t>::max()) {
            throw plat::ArgumentOutOfRangeException("The message has too many packets.");
        }
        if (count == 0) {
            return {PassEnd::Written, nullptr};
        }
        if (!writeState_) {
            writeState_ = pending;
            pending_.store(true, std::memory_order_release);
        }
        for (auto index = static_cast<std::uint64_t>(request.chunkIteration); index < count;
             ++index) {
            // Checked before every packet, the first one included, so a channel that is full
            // when the request arrives gets nothing until it has drained.
            if (!CanSendLocked()) {
                request.chunkIteration = static_cast<std::uint32_t>(index);
                return {PassEnd::Paused, nullptr};
            }
            const auto encoded =
                encoder_->Encode(SliceOf(index, buffer.size(), packet_size), buffer);
            try {
                writer_->Write(encoded);
            } catch (...) {
                auto failure = std::current_exception();
                Logger::Log("failed sending data to webrtc error: " + MessageOf(failure),
                            kPassMember);
                ClearPendingLocked();
                return {PassEnd::Failed, failure};
            }
        }
        ClearPendingLocked();
        return {PassEnd::Written, nullptr};
    } catch (...) {
        auto failure = std::current_exception();
        Logger::Log("failed sending data error: " + MessageOf(failure), kPassMember);
        ClearPendingLocked();
        return {PassEnd::Failed, failure};
    }
}

bool TransportWriteHandler::CanSendLocked() {
    return writer_->SendBufferSize() < writer_->MaxSendBufferSize();
}

void TransportWriteHandler::ClearPendingLocked() {
    writeState_.reset();
    pending_.store(false, std::memory_order_release);
}

}  // namespace LinkdeckPwa::WebObjects::RpcLayer::RpcTransport
