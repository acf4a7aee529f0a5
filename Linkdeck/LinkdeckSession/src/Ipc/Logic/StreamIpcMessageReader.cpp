#include "LinkdeckSession/Ipc/Logic/StreamIpcMessageReader.h"

#include <string_view>
#include <utility>

#include "Common/Tasks/TaskCancellationExtensions.h"
#include "plat/Cancellation.h"
#include "plat/Exception.h"

namespace LinkdeckSession::Ipc::Logic {

namespace {

using Stream = std::shared_ptr<plat::net::IByteStream>;
using Brindlewave::Tasks::TaskCancellationExtensions;

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// One read of the stream, or a time-out when the clock passes `timeout` first.
plat::Task<plat::net::Bytes> ReadSomeWithin(Stream stream, std::shared_ptr<plat::IClock> clock,
                                            plat::Duration timeout) {
    plat::CancellationTokenSource deadline;
    deadline.CancelAfter(timeout, std::move(clock));
    auto read = stream->ReadSomeAsync(kReadChunk);
    bool timedOut = false;
    plat::net::Bytes chunk;
    try {
        chunk = co_await TaskCancellationExtensions::ThrowIfCancelled(std::move(read),
                                                                      deadline.Token())
                    .ConfigureAwait(false);
    } catch (const plat::OperationCanceledException&) {
        // Only the deadline cancels this race; a read that ends canceled itself is a failure
        // of the stream, passed on as it came.
        if (!deadline.IsCancellationRequested()) {
            throw;
        }
        timedOut = true;
    }
    if (timedOut) {
        throw plat::TimeoutException(
            "The client sent nothing for " +
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count()) +
            " ms.");
    }
    co_return chunk;
}

}  // namespace

StreamIpcMessageReader::StreamIpcMessageReader(std::shared_ptr<plat::IClock> clock,
                                               plat::Duration readTimeout)
    : clock_(std::move(clock)), readTimeout_(readTimeout) {
    if (!clock_) {
        throw plat::ArgumentNullException("Value cannot be null. (Parameter 'clock')");
    }
}

plat::Task<std::string> StreamIpcMessageReader::ReadToEnd(Stream stream) const {
    // The reader may be gone before the task ends: the coroutine keeps its own copies.
    auto clock = clock_;
    const auto timeout = readTimeout_;
    std::string text;
    for (;;) {
        auto chunk = co_await ReadSomeWithin(stream, clock, timeout).ConfigureAwait(false);
        if (chunk.empty()) {
            break;
        }
        if (text.size() + chunk.size() > kMaxMessageSize) {
            throw plat::IOException("The message is longer than " +
                                    std::to_string(kMaxMessageSize) + " bytes.");
        }
        text.append(chunk.begin(), chunk.end());
    }
    if (text.starts_with(kUtf8ByteOrderMark)) {
        text.erase(0, kUtf8ByteOrderMark.size());
    }
    co_return text;
}

}  // namespace LinkdeckSession::Ipc::Logic
