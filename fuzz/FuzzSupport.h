#pragma once

// What the fuzz targets share: cutting one input into several fields, streams that hand out
// fixed bytes synchronously (so a task-based reader finishes inside the call that started it,
// on the calling thread, with no thread left behind), and quiet logging.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Common/Logging/Logger.h"
#include "plat/Exception.h"
#include "plat/Task.h"
#include "plat/ValueSet.h"
#include "plat/net/ByteStream.h"
#include "plat/net/StreamSocket.h"

namespace Fuzz {

using ByteSpan = std::span<const std::uint8_t>;

// Failures are expected by the million; formatting their log lines would only slow the run.
inline void QuietLogging() noexcept {
    Brindlewave::UiCommon::Logger::Enabled = false;
}

[[nodiscard]] inline std::string_view AsText(ByteSpan bytes) noexcept {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The text cut at NUL bytes into exactly `count` fields (missing ones empty, the last one
// keeping any further NULs).
[[nodiscard]] inline std::vector<std::string_view> SplitAtNul(std::string_view text,
                                                              std::size_t count) {
    std::vector<std::string_view> fields;
    while (fields.size() + 1 < count) {
        const auto end = text.find('\0');
        if (end == std::string_view::npos) {
            break;
        }
        fields.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    fields.push_back(text);
    fields.resize(count);
    return fields;
}

// The input as a ValueSet's tagged JSON text (the form the pipes and app services carry), or
// none when it is not one.
[[nodiscard]] inline std::optional<plat::ValueSet> ReadValueSet(ByteSpan bytes) {
    try {
        return plat::ValueSet::FromJsonString(AsText(bytes));
    } catch (const plat::FormatException&) {
        return std::nullopt;
    }
}

// A task that a synchronous stream drove to its end: its value, or its failure rethrown. A
// task still running here would wait for input no one will give: that is a hang, so the
// target stops at once rather than blocking until libFuzzer's time-out.
template <typename T>
T Finished(const plat::Task<T>& task) {
    if (!task.IsCompleted()) {
        std::abort();
    }
    return task.Get();
}

// Input that is all there at once and ends after the given bytes.
class BytesInputStream final : public plat::net::IInputStream {
public:
    explicit BytesInputStream(ByteSpan bytes) : bytes_(bytes) {}

    plat::Task<plat::net::Bytes> ReadAsync(std::uint32_t count,
                                           plat::net::InputStreamOptions) override {
        if (closed_) {
            return plat::FromException<plat::net::Bytes>(
                plat::ObjectDisposedException("The stream was closed."));
        }
        const auto take = std::min<std::size_t>(count, bytes_.size());
        plat::net::Bytes chunk(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(take));
        bytes_ = bytes_.subspan(take);
        return plat::FromResult(std::move(chunk));
    }
    void Close() override { closed_ = true; }

private:
    ByteSpan bytes_;
    bool closed_ = false;
};

// A connection whose peer wrote the given chunks, one per read, and then shut down.
class ChunkedByteStream final : public plat::net::IByteStream {
public:
    explicit ChunkedByteStream(std::vector<plat::net::Bytes> chunks) : chunks_(std::move(chunks)) {}

    plat::Task<plat::net::Bytes> ReadSomeAsync(std::size_t maxBytes) override {
        if (closed_) {
            return plat::FromException<plat::net::Bytes>(
                plat::ObjectDisposedException("The stream was closed."));
        }
        while (next_ < chunks_.size() && chunks_[next_].empty()) {
            ++next_;
        }
        if (next_ == chunks_.size() || maxBytes == 0) {
            return plat::FromResult(plat::net::Bytes{});
        }
        auto& chunk = chunks_[next_];
        const auto take = std::min(maxBytes, chunk.size());
        plat::net::Bytes part(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
        chunk.erase(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
        return plat::FromResult(std::move(part));
    }
    plat::Task<void> WriteAllAsync(plat::net::Bytes) override { return plat::CompletedTask(); }
    void ShutdownWrite() override {}
    void Close() override { closed_ = true; }
    [[nodiscard]] std::optional<plat::net::PeerCredentials> Peer() const override {
        return std::nullopt;
    }

private:
    std::vector<plat::net::Bytes> chunks_;
    std::size_t next_ = 0;
    bool closed_ = false;
};

// Output that takes every write at once.
class DiscardingOutputStream final : public plat::net::IOutputStream {
public:
    plat::Task<std::uint32_t> WriteAsync(plat::net::Bytes bytes) override {
        return plat::FromResult(static_cast<std::uint32_t>(bytes.size()));
    }
    void Close() override {}
};

// A connected socket whose peer sent `bytes` and then shut down; what is written is dropped.
class BytesSocket final : public plat::net::IStreamSocket {
public:
    explicit BytesSocket(plat::net::Bytes bytes)
        : bytes_(std::move(bytes)),
          input_(std::make_shared<BytesInputStream>(ByteSpan(bytes_.data(), bytes_.size()))) {}
    plat::Task<void> ConnectAsync(std::string, std::string,
                                  plat::net::SocketProtectionLevel) override {
        return plat::CompletedTask();
    }
    std::shared_ptr<plat::net::IInputStream> InputStream() override { return input_; }
    std::shared_ptr<plat::net::IOutputStream> OutputStream() override { return output_; }
    void Close() override { input_->Close(); }

private:
    plat::net::Bytes bytes_;
    std::shared_ptr<BytesInputStream> input_;
    std::shared_ptr<DiscardingOutputStream> output_ = std::make_shared<DiscardingOutputStream>();
};

}  // namespace Fuzz
