/*
 * Exercises Unix socket listeners and streams in a scratch directory, then the in-memory stream
 * pair that should behave the same way. The usual path is to create a listener, start an accept,
 * connect a client and await both, after which the two streams exchange bytes. The fixture
 * supplies one shared IO service and a private root directory for the socket files. An empty read
 * means the end of the stream, so a test that reads to the end first has the other side shut down
 * or close.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <source_location>
#include <string>
#include <thread>

#include "plat/TaskCompletionSource.h"
#include "plat/net/ByteStream.h"
#include "plat/net/UnixSockets.h"

namespace plat::net {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
constexpr auto kDeadline = 20s;

// Throws on timeout with the caller's line, and otherwise returns the task's value or throws its
// failure.
template <typename T>
T Await(const Task<T>& task, std::source_location where = std::source_location::current()) {
    if (!task.WaitFor(kDeadline)) {
        throw TimeoutException("the operation did not complete at line " +
                               std::to_string(where.line()));
    }
    return task.Get();
}

// Works for a task of any result type, since accepts, connects and writes must all be checked for
// their codes. It returns 0 when the task succeeds.
template <typename T>
std::int32_t FailureCode(const Task<T>& task) {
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

std::string AsText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Reads until the end of the stream.
std::string ReadToEnd(IByteStream& stream) {
    std::string all;
    for (;;) {
        auto chunk = Await(stream.ReadSomeAsync(4096));
        // If the peer never ends its writing side, no empty chunk comes and the next read runs
        // into Await's deadline.
        if (chunk.empty()) {
            return all;
        }
        all += AsText(chunk);
    }
}

// Uses lstat so that a symbolic link would be judged itself, not its target. The mask drops the
// file type: a socket with mode 0140600 gives 0600.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0);
    return info.st_mode & 0777;
}

// A private scratch directory, removed at the end.
class UnixSockets : public ::testing::Test {
protected:
    UnixSockets() {
        // mkdtemp writes the final name into this array, so it can't be a string literal. It makes
        // the directory with mode 0700, which lets tests put sockets directly in root_ and still
        // pass the listener's privacy check.
        char pattern[] = "/tmp/lkus-XXXXXX";
        root_ = mkdtemp(pattern);
    }
    ~UnixSockets() override {
        // The overload with an error code keeps a failed cleanup from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    std::shared_ptr<IoService> io_ = IoService::Start("test-io");
    fs::path root_;
};

TEST_F(UnixSockets, ExchangeBytesBothWaysWithPeerCredentials) {
    // The "svc" directory doesn't exist yet; creating the listener has to make it.
    const auto path = root_ / "svc" / "a";
    auto listener = UnixListener::Create(io_, path);
    auto accepting = listener->AcceptAsync();
    auto client = Await(ConnectUnix(io_, path));
    auto server = Await(accepting);

    // Both ends live in this process, so each must report this process's own credentials as its
    // peer.
    const auto own = OwnCredentials();
    ASSERT_TRUE(client->Peer().has_value());
    ASSERT_TRUE(server->Peer().has_value());
    EXPECT_EQ(*client->Peer(), own);
    EXPECT_EQ(*server->Peer(), own);
    EXPECT_EQ(own.executable, fs::read_symlink("/proc/self/exe").string());

    Await(client->WriteAllAsync(Text("ping")));
    // Ends only the client's sending side. The server's ReadToEnd can then finish, while the
    // client can still receive "pong".
    client->ShutdownWrite();
    EXPECT_EQ(ReadToEnd(*server), "ping");
    Await(server->WriteAllAsync(Text("pong")));
    // Bytes written before the close must still reach the client, followed by the end.
    server->Close();
    EXPECT_EQ(ReadToEnd(*client), "pong");
}

TEST_F(UnixSockets, CreatesAPrivateDirectoryAndRefusesOneThatIsNot) {
    const auto path = root_ / "made" / "deeper" / "s";
    auto listener = UnixListener::Create(io_, path);
    EXPECT_EQ(ModeOf(root_ / "made"), 0700u);
    EXPECT_EQ(ModeOf(root_ / "made" / "deeper"), 0700u);
    EXPECT_EQ(ModeOf(path), 0600u);

    fs::create_directory(root_ / "open");
    // Set explicitly because the mode from create_directory depends on the umask.
    fs::permissions(root_ / "open", fs::perms(0755));
    try {
        (void)UnixListener::Create(io_, root_ / "open" / "s");
        ADD_FAILURE() << "a directory others can read was accepted";
    } catch (const PlatformException& error) {
        EXPECT_EQ(error.HResult(), kAccessDenied);
    }

    // The target is a private directory that was accepted above, so the refusal here is due to the
    // link itself.
    fs::create_directory_symlink(root_ / "made", root_ / "link");
    EXPECT_THROW((void)UnixListener::Create(io_, root_ / "link" / "s"), PlatformException);
}

TEST_F(UnixSockets, ReplacesAStaleSocketRefusesALiveOneAndLeavesOtherFilesAlone) {
    const auto path = root_ / "stale";
    {
        // A socket bound by a process that died: the file stays, nobody listens.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path fits easily: 16 characters of scratch directory plus "/stale" make 22, and
        // Linux allows 108 bytes with the terminator.
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // Closing a bound Unix socket doesn't remove its file, which is what leaves the stale
        // entry.
        close(fd);
    }
    ASSERT_TRUE(fs::exists(fs::symlink_status(path)));
    // A refused connect is what tells a stale socket file from a live one.
    EXPECT_EQ(FailureCode(ConnectUnix(io_, path)), kConnectionRefused);

    auto listener = UnixListener::Create(io_, path);
    try {
        (void)UnixListener::Create(io_, path);
        ADD_FAILURE() << "a live listener was replaced";
    } catch (const PlatformException& error) {
        EXPECT_EQ(error.HResult(), kAlreadyExists);
    }
    // The refused second listener must not have disturbed the first: it still accepts at the same
    // path.
    auto accepting = listener->AcceptAsync();
    auto client = Await(ConnectUnix(io_, path));
    (void)Await(accepting);

    // The temporary stream is destroyed at the end of this statement, so the data is in the file
    // before the next step.
    std::ofstream(root_ / "plain") << "data";
    try {
        (void)UnixListener::Create(io_, root_ / "plain");
        ADD_FAILURE() << "a plain file was taken for a socket";
    } catch (const PlatformException& error) {
        EXPECT_EQ(error.HResult(), kAccessDenied);
    }
    EXPECT_TRUE(fs::exists(root_ / "plain"));
}

TEST_F(UnixSockets, CloseUnlinksFailsWaitingAcceptsAndKeepsAcceptedStreams) {
    const auto path = root_ / "c";
    auto listener = UnixListener::Create(io_, path);
    auto first = listener->AcceptAsync();
    auto client = Await(ConnectUnix(io_, path));
    auto server = Await(first);

    // No client is coming for this accept, so it is still waiting when the listener closes.
    auto waiting = listener->AcceptAsync();
    listener->Close();
    EXPECT_EQ(FailureCode(waiting), kOperationAborted);
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    // With the file gone, a connect reports the same code as for a stale socket, so callers handle
    // one case.
    EXPECT_EQ(FailureCode(ConnectUnix(io_, path)), kConnectionRefused);
    EXPECT_EQ(FailureCode(listener->AcceptAsync()), kOperationAborted);

    // Streams already accepted don't depend on the listener and outlive its close.
    Await(server->WriteAllAsync(Text("still here")));
    server->ShutdownWrite();
    EXPECT_EQ(ReadToEnd(*client), "still here");
}

TEST_F(UnixSockets, AcceptEndsCanceledWithItsTokenAndTheNextWaiterIsServed) {
    const auto path = root_ / "t";
    auto listener = UnixListener::Create(io_, path);
    CancellationTokenSource cancel;
    // This accept is first in the queue. Once it is cancelled, the connection must go to the
    // second one and not be lost on a waiter that has gone.
    auto canceled = listener->AcceptAsync(cancel.Token());
    auto served = listener->AcceptAsync();
    cancel.Cancel();
    // Waits without Await, which would go on to fetch a value that a cancelled task doesn't have.
    ASSERT_TRUE(canceled.WaitFor(kDeadline));
    EXPECT_TRUE(canceled.IsCanceled());

    auto client = Await(ConnectUnix(io_, path));
    auto server = Await(served);
    Await(client->WriteAllAsync(Text("x")));
    EXPECT_EQ(AsText(Await(server->ReadSomeAsync(10))), "x");

    CancellationTokenSource already;
    already.Cancel();
    // A token cancelled beforehand gives a task that is cancelled on return, so no wait is needed.
    EXPECT_TRUE(listener->AcceptAsync(already.Token()).IsCanceled());
}

TEST_F(UnixSockets, RefusesPathsLongerThanTheKernelTakes) {
    // The file name alone has the maximum length, so with the directory in front the path is over
    // the limit.
    const auto path = root_ / std::string(kMaxSocketPathLength, 'x');
    EXPECT_THROW((void)UnixListener::Create(io_, path), ArgumentException);
    EXPECT_THROW((void)Await(ConnectUnix(io_, path)), ArgumentException);
}

TEST_F(UnixSockets, ConcurrentWritesArriveWholeAndCompletionsNeverRunOnTheIoThread) {
    const auto path = root_ / "w";
    auto listener = UnixListener::Create(io_, path);
    auto accepting = listener->AcceptAsync();
    auto client = Await(ConnectUnix(io_, path));
    auto server = Await(accepting);

    // Each write is one letter plus 10,000 bytes, so 50 writes make 500,050 bytes. None is awaited
    // before the next starts, so they have to queue.
    constexpr int kWrites = 50;
    const std::string block(10000, 'b');
    std::vector<Task<void>> writes;
    for (int i = 0; i < kWrites; ++i) {
        writes.push_back(client->WriteAllAsync(Text(std::string(1, char('A' + i % 26)) + block)));
    }
    // Called while writes may still be queued; they must all be sent before the end, or the size
    // check below fails.
    client->ShutdownWrite();

    std::atomic<bool> ranOnIoThread{false};
    // The coroutine takes the stream and service by value, so its frame keeps them alive across
    // each suspension.
    auto reader = [](std::shared_ptr<IByteStream> stream, std::shared_ptr<IoService> io,
                     std::atomic<bool>& flag) -> Task<std::string> {
        std::string all;
        for (;;) {
            auto chunk = co_await stream->ReadSomeAsync(65536);
            // Checked right after the await, where the code runs on whichever thread resumed it.
            // Slow reader code on the IO thread would hold up every stream of the service.
            if (io->IsIoThread()) {
                flag = true;
            }
            if (chunk.empty()) {
                co_return all;
            }
            all += AsText(chunk);
        }
    };
    const auto received = Await(reader(server, io_, ranOnIoThread));
    for (auto& write : writes) {
        Await(write);
    }
    EXPECT_FALSE(ranOnIoThread.load());
    ASSERT_EQ(received.size(), std::size_t{kWrites} * (block.size() + 1));
    for (int i = 0; i < kWrites; ++i) {
        // Write i starts at i * 10,001, so write 1 begins at 10,001 with "B". Letters repeat after
        // 26 writes: write 26 is "A" again.
        const auto piece = received.substr(std::size_t(i) * (block.size() + 1), block.size() + 1);
        EXPECT_EQ(piece, std::string(1, char('A' + i % 26)) + block) << "write " << i;
    }
}

TEST_F(UnixSockets, ClosingFailsOwnOperationsAndThePeerReadsTheEnd) {
    const auto path = root_ / "x";
    auto listener = UnixListener::Create(io_, path);
    auto accepting = listener->AcceptAsync();
    auto client = Await(ConnectUnix(io_, path));
    auto server = Await(accepting);

    auto pendingRead = client->ReadSomeAsync(10);
    client->Close();
    EXPECT_EQ(FailureCode(pendingRead), kOperationAborted);
    // An operation begun after the close fails with the same code as one that was pending.
    EXPECT_EQ(FailureCode(client->WriteAllAsync(Text("late"))), kOperationAborted);
    EXPECT_TRUE(Await(server->ReadSomeAsync(10)).empty());
}

TEST(MemoryStreams, BehaveLikeAConnectedSocketPair) {
    PeerCredentials left{1, 2, 3, "/bin/left"};
    // The first argument is what a reports as its peer; an absent value leaves b without one.
    auto [a, b] = CreateMemoryStreamPair(left, std::nullopt);
    EXPECT_EQ(a->Peer(), left);
    EXPECT_FALSE(b->Peer().has_value());

    // A read returns as soon as there is data, up to its limit: 3 bytes of "hello" now, and "lo"
    // on the next read.
    auto pending = b->ReadSomeAsync(3);
    EXPECT_FALSE(pending.IsCompleted());
    Await(a->WriteAllAsync(Text("hello")));
    EXPECT_EQ(AsText(Await(pending)), "hel");
    EXPECT_EQ(AsText(Await(b->ReadSomeAsync(10))), "lo");

    a->ShutdownWrite();
    EXPECT_TRUE(Await(b->ReadSomeAsync(10)).empty());
    // Shutdown stops only a's writing; the lines below show that b can still send to a.
    EXPECT_EQ(FailureCode(a->WriteAllAsync(Text("after shutdown"))), kOperationAborted);

    Await(b->WriteAllAsync(Text("back")));
    EXPECT_EQ(AsText(Await(a->ReadSomeAsync(10))), "back");

    auto waiting = a->ReadSomeAsync(10);
    b->Close();
    EXPECT_TRUE(Await(waiting).empty());
    EXPECT_EQ(FailureCode(b->ReadSomeAsync(1)), kOperationAborted);
    // Only failure is required here, not a particular code.
    EXPECT_NE(FailureCode(a->WriteAllAsync(Text("to nobody"))), 0);
}

}  // namespace
}  // namespace plat::net
