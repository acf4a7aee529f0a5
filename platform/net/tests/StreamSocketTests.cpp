/*
 * Exercises stream sockets over TCP loopback, an adopted descriptor and an in-memory pair, and
 * checks how failure codes map to socket statuses. A test starts an operation, which returns a
 * Task at once, and hands it to Await, which blocks up to a deadline and returns the value or
 * throws the failure. FailureCode builds on Await to turn a failed read into a number that can be
 * compared. In the TCP tests the listener must finish binding before its port is read, and the
 * accepted socket travels from the listener's event to the test through a completion source.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <source_location>
#include <thread>

#include "plat/TaskCompletionSource.h"
#include "plat/net/AsioSockets.h"
#include "plat/net/MemoryStreamSocket.h"
#include "plat/net/SocketError.h"

namespace plat::net {
namespace {

using namespace std::chrono_literals;
constexpr auto kDeadline = 20s;

// The default argument is evaluated where Await is called, so the timeout message carries the line
// of the test that hung, not a line in here. Without the deadline a lost completion would hang the
// whole run.
template <typename T>
T Await(const Task<T>& task, std::source_location where = std::source_location::current()) {
    if (!task.WaitFor(kDeadline)) {
        throw TimeoutException("the operation did not complete at line " +
                               std::to_string(where.line()));
    }
    return task.Get();
}

// A read that succeeds gives 0, so a test that expects an error code also fails when no error
// came.
std::int32_t FailureCode(const Task<Bytes>& task) {
    try {
        (void)Await(task);
    } catch (const PlatformException& error) {
        return error.HResult();
    }
    return 0;
}

Bytes Text(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A listener on an ephemeral loopback port with the first accepted socket.
struct Loopback {
    std::shared_ptr<TcpStreamSocketListener> listener = TcpStreamSocketListener::Create();
    TaskCompletionSource<std::shared_ptr<IStreamSocket>> accepted;
    // Written before accepted is completed, so a test may read it without a lock once it has
    // awaited that task.
    std::thread::id acceptThread;

    Loopback() {
        (void)listener->ConnectionReceived().Add([this](std::shared_ptr<IStreamSocket> socket) {
            acceptThread = std::this_thread::get_id();
            accepted.TrySetResult(std::move(socket));
        });
        // The handler is added before the bind, so no connection can arrive while nobody listens
        // to the event. Waiting here means Port() has a real number as soon as the constructor
        // returns.
        Await(listener->BindServiceNameAsync("", SocketProtectionLevel::PlainSocket));
    }
    [[nodiscard]] std::string Port() const { return std::to_string(listener->LocalPort()); }
};

TEST(TcpSockets, ConnectAcceptAndExchangeBytesBothWays) {
    Loopback loop;
    ASSERT_NE(loop.listener->LocalPort(), 0);
    auto client = CreateTcpStreamSocket();
    Await(client->ConnectAsync("127.0.0.1", loop.Port()));
    auto server = Await(loop.accepted.GetTask());
    EXPECT_NE(loop.acceptThread, std::this_thread::get_id());

    EXPECT_EQ(Await(client->OutputStream()->WriteAsync(Text("hello obex"))), 10U);
    // A full read takes exactly the 5 bytes it asked for out of 10 and leaves " obex" in the
    // stream for the next read.
    EXPECT_EQ(Await(server->InputStream()->ReadAsync(5, InputStreamOptions::None)), Text("hello"));
    // Partial returns what is at hand, here 5 bytes of the 100 allowed. With None this read would
    // wait for 95 more.
    EXPECT_EQ(Await(server->InputStream()->ReadAsync(100, InputStreamOptions::Partial)),
              Text(" obex"));
    EXPECT_EQ(Await(server->OutputStream()->WriteAsync(Text("ok"))), 2U);
    // A read of zero bytes completes empty and consumes nothing: the "ok" sent just before is
    // still there for the full read below.
    EXPECT_EQ(Await(client->InputStream()->ReadAsync(0, InputStreamOptions::None)), Bytes());
    // The peer goes: a full read ends short, then reads see the end.
    server->Close();
    EXPECT_EQ(Await(client->InputStream()->ReadAsync(10, InputStreamOptions::None)), Text("ok"));
    // The end of the stream is an empty result, not an exception.
    EXPECT_EQ(Await(client->InputStream()->ReadAsync(10, InputStreamOptions::Partial)), Bytes());
}

TEST(TcpSockets, ClosingFailsPendingAndLaterOperationsAsAborted) {
    Loopback loop;
    auto client = CreateTcpStreamSocket();
    Await(client->ConnectAsync("127.0.0.1", loop.Port()));
    // Nothing was sent, so this read can't complete by itself and is still waiting when the socket
    // closes.
    auto pending = client->InputStream()->ReadAsync(4, InputStreamOptions::None);
    client->Close();
    // Closing twice must be harmless.
    client->Close();
    EXPECT_EQ(FailureCode(pending), kOperationAborted);
    EXPECT_EQ(FailureCode(client->InputStream()->ReadAsync(4, InputStreamOptions::None)),
              kOperationAborted);
}

TEST(TcpSockets, ARefusedConnectCanBeRetried) {
    std::string port;
    {
        // Binding and then closing a listener yields a port number on which nobody listens any
        // more.
        Loopback gone;
        port = gone.Port();
        gone.listener->Close();
    }
    auto client = CreateTcpStreamSocket();
    // The port may be reused at once by another process; refused is the likely answer.
    EXPECT_THROW(Await(client->ConnectAsync("127.0.0.1", port)), PlatformException);
    Loopback loop;
    // The same client object is used again, so a failed connect must leave the socket able to
    // start another.
    Await(client->ConnectAsync("127.0.0.1", loop.Port()));
    EXPECT_TRUE(Await(loop.accepted.GetTask()) != nullptr);
}

TEST(TcpSockets, AListenerMayCloseItselfFromItsEvent) {
    auto listener = TcpStreamSocketListener::Create();
    TaskCompletionSource<void> handled;
    // The listener holds its handlers, so a handler that captured a shared pointer to it would
    // form a cycle and the listener would never be freed.
    std::weak_ptr<TcpStreamSocketListener> weak = listener;
    (void)listener->ConnectionReceived().Add([weak, handled](std::shared_ptr<IStreamSocket>) {
        if (auto self = weak.lock()) {
            self->Close();
        }
        // Signalled after Close has returned, so awaiting it also proves that closing from inside
        // the event doesn't deadlock.
        handled.TrySetResult();
    });
    Await(listener->BindServiceNameAsync("0", SocketProtectionLevel::PlainSocket));
    // Read before the first client connects, because the listener closes itself on that
    // connection.
    const auto port = std::to_string(listener->LocalPort());
    auto first = CreateTcpStreamSocket();
    Await(first->ConnectAsync("127.0.0.1", port));
    Await(handled.GetTask());
    auto second = CreateTcpStreamSocket();
    EXPECT_THROW(Await(second->ConnectAsync("127.0.0.1", port)), PlatformException);
}

TEST(DescriptorSockets, AdoptOneEndOfASocketPair) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // The test closes only fds[1]; fds[0] is left to the socket that adopted it.
    auto socket = AdoptConnectedSocket(fds[0]);
    // The descriptor is connected already, yet a connect call must still succeed, so callers can
    // treat it like a fresh socket.
    Await(socket->ConnectAsync("", ""));
    ASSERT_EQ(::write(fds[1], "abc", 3), 3);
    EXPECT_EQ(Await(socket->InputStream()->ReadAsync(3, InputStreamOptions::None)), Text("abc"));
    EXPECT_EQ(Await(socket->OutputStream()->WriteAsync(Text("xy"))), 2U);
    char buffer[2];
    ASSERT_EQ(::read(fds[1], buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "xy");
    ::close(fds[1]);
    EXPECT_EQ(Await(socket->InputStream()->ReadAsync(3, InputStreamOptions::None)), Bytes());
}

TEST(MemorySockets, FullReadsWaitForEveryByteAndPartialReadsHonourTheChunk) {
    auto [a, b] = MemoryStreamSocket::CreatePair();
    // Wants 4 bytes: after "ab" it has 2 and keeps waiting, then "cdef" makes 6, of which it takes
    // "abcd" and leaves "ef".
    auto full = b->InputStream()->ReadAsync(4, InputStreamOptions::None);
    EXPECT_EQ(Await(a->OutputStream()->WriteAsync(Text("ab"))), 2U);
    EXPECT_FALSE(full.IsCompleted());
    EXPECT_EQ(Await(a->OutputStream()->WriteAsync(Text("cdef"))), 4U);
    EXPECT_EQ(Await(full), Text("abcd"));
    // Caps each partial read at one byte, so two reads that ask for 4 get "e" and then "f".
    b->SetReadChunkSize(1);
    EXPECT_EQ(Await(b->InputStream()->ReadAsync(4, InputStreamOptions::Partial)), Text("e"));
    EXPECT_EQ(Await(b->InputStream()->ReadAsync(4, InputStreamOptions::Partial)), Text("f"));
    // The record keeps one entry for each write call, however the reader split the bytes.
    EXPECT_EQ(a->Writes(), (std::vector<Bytes>{Text("ab"), Text("cdef")}));
}

TEST(MemorySockets, ControlsShortenStallEndAndFail) {
    auto [a, b] = MemoryStreamSocket::CreatePair();
    // Of "xyz" just "x" is accepted and the result is 1. The other two bytes are dropped, which is
    // why the later read starts with "1".
    a->ShortenNextWrite(1);
    EXPECT_EQ(Await(a->OutputStream()->WriteAsync(Text("xyz"))), 1U);
    EXPECT_EQ(Await(b->InputStream()->ReadAsync(1, InputStreamOptions::None)), Text("x"));

    a->StallWrites();
    auto stalled = a->OutputStream()->WriteAsync(Text("12"));
    EXPECT_EQ(a->PendingWrites(), 1U);
    EXPECT_FALSE(stalled.IsCompleted());
    a->ResumeWrites();
    EXPECT_EQ(Await(stalled), 2U);

    // "12" is waiting by now; the input ends after its first byte, so a full read of 3 comes back
    // short and the next one is empty.
    b->EndInputAfter(1);
    EXPECT_EQ(Await(b->InputStream()->ReadAsync(3, InputStreamOptions::None)), Text("1"));
    EXPECT_EQ(Await(b->InputStream()->ReadAsync(3, InputStreamOptions::None)), Bytes());

    a->FailNextConnect(kConnectionRefused);
    EXPECT_THROW(Await(a->ConnectAsync("h", "s", SocketProtectionLevel::PlainSocket)),
                 PlatformException);
    Await(
        a->ConnectAsync("h2", "s2", SocketProtectionLevel::BluetoothEncryptionWithAuthentication));
    // The connect that failed is recorded too, so the successful one is at index 1.
    ASSERT_EQ(a->ConnectCalls().size(), 2U);
    EXPECT_EQ(a->ConnectCalls()[1].host, "h2");
    EXPECT_EQ(a->ConnectCalls()[1].level,
              SocketProtectionLevel::BluetoothEncryptionWithAuthentication);
}

TEST(MemorySockets, ClosingAbortsItsOwnOperationsAndEndsThePeersInput) {
    auto [a, b] = MemoryStreamSocket::CreatePair();
    auto read = a->InputStream()->ReadAsync(1, InputStreamOptions::None);
    a->StallWrites();
    auto write = a->OutputStream()->WriteAsync(Text("x"));
    // This read belongs to the end that stays open, so it sees the end of the stream where a's own
    // operations fail.
    auto peerRead = b->InputStream()->ReadAsync(1, InputStreamOptions::None);
    a->Close();
    EXPECT_EQ(FailureCode(read), kOperationAborted);
    EXPECT_THROW(Await(write), PlatformException);
    EXPECT_EQ(Await(peerRead), Bytes());
}

TEST(MemorySockets, CompletionsNeverRunInsideTheCall) {
    auto [a, b] = MemoryStreamSocket::CreatePair();
    auto read = b->InputStream()->ReadAsync(1, InputStreamOptions::None);
    std::thread::id resumedOn;
    // The task is passed by value so the coroutine holds its own copy. The id is a reference to a
    // local of the test, which stays valid because the test awaits the waiter before it returns.
    auto waiter = [](Task<Bytes> task, std::thread::id& on) -> Task<void> {
        (void)co_await task;
        on = std::this_thread::get_id();
    }(read, resumedOn);
    (void)a->OutputStream()->WriteAsync(Text("x"));
    Await(waiter);
    // If the write resumed the reader directly, the reader's code would run inside the writer's
    // call, on this thread.
    EXPECT_NE(resumedOn, std::this_thread::get_id());
}

TEST(SocketErrorTest, TheLayersCodesMapToTheirStatusAndOthersToUnknown) {
    struct Case {
        std::int32_t hresult;
        SocketErrorStatus status;
        std::string_view name;
    };
    // Zero and a code the layer doesn't know both give Unknown, so callers need no special case
    // for them.
    for (const auto& c : {Case{kOperationAborted, SocketErrorStatus::OperationAborted, "OperationAborted"},
                          Case{kConnectionRefused, SocketErrorStatus::ConnectionRefused, "ConnectionRefused"},
                          Case{0, SocketErrorStatus::Unknown, "Unknown"},
                          Case{-2147467259, SocketErrorStatus::Unknown, "Unknown"}}) {
        EXPECT_EQ(SocketError::GetStatus(c.hresult), c.status) << c.hresult;
        EXPECT_EQ(ToString(SocketError::GetStatus(c.hresult)), c.name);
    }
    // A value outside the enumeration still has a printable name.
    EXPECT_EQ(ToString(static_cast<SocketErrorStatus>(99)), "Unknown");
}

}  // namespace
}  // namespace plat::net
