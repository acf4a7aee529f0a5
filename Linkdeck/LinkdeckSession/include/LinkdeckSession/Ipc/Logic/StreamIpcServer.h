#pragma once

// The receiving end of a one-way stream channel: accepts connections in a loop, reads each to
// its end (one message per connection), then decrypts and deserializes the text in the
// background and raises the resulting set.
//
// The acceptor (one per connection), the cipher and the serialization come from the class
// factory; the cipher and the serialization are resolved once, in the constructor.
//
// Threads. Start and Stop may be called from any thread, also at once; they are serialized,
// and at most one loop runs. The loop runs on the thread pool, never on the caller's context.
// MessageReceived is raised on pool threads, possibly for several messages at once and in no
// guaranteed order; subscribers marshal to their own thread. ErrorOccurred is raised on pool
// threads too.
//
// A client that connects and then goes silent would hold up every other one: each read of a
// connection waits at most kReadTimeout on the server's clock, then the connection is dropped
// as a read failure.
//
// Failures never stop the loop: accept and read failures are reported as
// CommunicationException, cipher failures as DecryptionException, serialization failures as
// DeserializationException, each carrying the failure's full text. A failure to get a
// connection (the channel cannot be bound, say) is retried after a pause that starts at
// 100 ms and doubles up to 5 s, and falls back to 100 ms after the next accepted connection.
// What Stop ends is never reported.

#include <memory>

#include "Common/Cipher/ICipher.h"
#include "Common/Factory/IClassFactory.h"
#include "Common/Ipc/IIpcSerialization.h"
#include "Common/Ipc/IIpcServer.h"
#include "LinkdeckSession/Ipc/Logic/StreamIpcMessageReader.h"
#include "plat/Clock.h"
#include "plat/ioc/Resolver.h"

namespace LinkdeckSession::Ipc::Logic {

class StreamIpcServer final : public Brindlewave::Ipc::IIpcServer {
public:
    // The pause after the first failed accept, and its ceiling.
    static constexpr plat::Duration kFirstRetryDelay = std::chrono::milliseconds(100);
    static constexpr plat::Duration kMaxRetryDelay = std::chrono::seconds(5);

    // Throws what the factory throws when it cannot supply a cipher or a serialization.
    explicit StreamIpcServer(std::shared_ptr<Brindlewave::Factory::IClassFactory> resolver,
                             std::shared_ptr<plat::IClock> clock = plat::DefaultClock());
    // For the container.
    [[nodiscard]] static std::shared_ptr<StreamIpcServer> Create(plat::ioc::Resolver& resolver);
    // Stops the loop without waiting for it.
    ~StreamIpcServer() override;

    // Stops a running loop (as Stop does), then starts a new one.
    [[nodiscard]] plat::Task<void> Start() override;
    // Ends the loop and waits for it and for every message still being processed. A
    // MessageReceived handler that awaits Stop therefore waits for itself: stop from elsewhere.
    [[nodiscard]] plat::Task<void> Stop() override;

    [[nodiscard]] MessageReceivedEvent& MessageReceived() override;
    [[nodiscard]] ErrorOccurredEvent& ErrorOccurred() override;

    // The longest message read from one connection, and the longest a read may wait for
    // data; a longer message or a silent client is a read failure.
    static constexpr std::size_t kMaxMessageSize = StreamIpcMessageReader::kMaxMessageSize;
    static constexpr plat::Duration kReadTimeout = StreamIpcMessageReader::kReadTimeout;

    // What the loop and the processing share with the server; they hold it, never the server.
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace LinkdeckSession::Ipc::Logic
