/*
 * Drives the connector and the acceptor against each other over a real socket file in a temporary
 * folder that each test gets for itself. The connector probes or connects by path, the acceptor
 * takes its clients from the listener that Listen opens, and both run on the fixture's one
 * IoService. An accept is started before the client connects and awaited later, so a test can
 * probe, cancel or send bytes while it is pending.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "../TestSupport.h"
#include "Common/Ipc/UnixSocketConnectionAcceptor.h"
#include "Common/Ipc/UnixSocketConnector.h"
#include "plat/net/UnixSockets.h"

namespace Brindlewave::Ipc {
namespace {

using plat::net::Bytes;
using Testing::Await;

// An empty read marks the end of the stream, so this returns only once the peer has closed or shut
// down its writing side. A small chunk forces several reads: with 2, "hello" takes at least three.
std::string ReadToEnd(plat::net::IByteStream& stream, std::size_t chunk = 4096) {
    std::string all;
    for (;;) {
        auto bytes = Await(stream.ReadSomeAsync(chunk));
        if (bytes.empty()) {
            return all;
        }
        all.append(bytes.begin(), bytes.end());
    }
}

class UnixSocketCarrierTest : public ::testing::Test {
protected:
    UnixSocketCarrierTest() {
        auto pattern = (std::filesystem::temp_directory_path() / "linkdeck-ipc-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and `pattern` holds
        // the real folder name afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw plat::IOException("mkdtemp failed");
        }
        folder_ = pattern;
    }
    ~UnixSocketCarrierTest() override {
        // With an error code, a failed removal is not thrown; an exception leaving a destructor
        // would end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    void Listen() { listener_ = plat::net::UnixListener::Create(io_, Path()); }
    [[nodiscard]] std::filesystem::path Path() const { return folder_ / "pipe"; }

    std::filesystem::path folder_;
    std::shared_ptr<plat::net::IoService> io_ = plat::net::IoService::Start("test-io");
    std::shared_ptr<plat::net::UnixListener> listener_;
};

TEST_F(UnixSocketCarrierTest, ServerAvailableOnlyWithALiveListenerAndItsProbeIsSkipped) {
    UnixSocketConnector connector(io_, Path());
    EXPECT_FALSE(Await(connector.WaitServerAvailable()));
    try {
        (void)Await(connector.Connect());
        ADD_FAILURE() << "connected to nothing";
    } catch (const plat::PlatformException& failure) {
        EXPECT_EQ(failure.HResult(), plat::net::kConnectionRefused);
    }

    Listen();
    UnixSocketConnectionAcceptor acceptor(listener_);
    // This one accept stays pending across both probes below and must complete with the real
    // client.
    const auto accepted = acceptor.Accept(plat::CancellationToken::None());
    EXPECT_TRUE(Await(connector.WaitServerAvailable()));
    EXPECT_TRUE(Await(connector.WaitServerAvailable()));

    auto client = Await(connector.Connect());
    ASSERT_TRUE(client->Peer().has_value());
    EXPECT_EQ(client->Peer()->pid, ::getpid()) << "the stream names the server";
    Await(client->WriteAllAsync(Bytes{'h', 'e', 'l', 'l', 'o'}));
    // Ends only the client's sending direction. Without it ReadToEnd would wait for more bytes,
    // since the client stays open.
    client->ShutdownWrite();

    auto server_end = Await(accepted);
    ASSERT_TRUE(server_end->Peer().has_value());
    EXPECT_EQ(server_end->Peer()->uid, ::getuid());
    EXPECT_EQ(ReadToEnd(*server_end, 2), "hello") << "the probes were skipped, no byte lost";
    connector.Dispose();
}

TEST_F(UnixSocketCarrierTest, AcceptEndsCanceledWhileWaitingForAClientOrItsFirstByte) {
    Listen();
    UnixSocketConnectionAcceptor acceptor(listener_);
    {
        plat::CancellationTokenSource source;
        const auto accepted = acceptor.Accept(source.Token());
        source.Cancel();
        EXPECT_THROW((void)Await(accepted), plat::OperationCanceledException);
    }
    {
        plat::CancellationTokenSource source;
        const auto accepted = acceptor.Accept(source.Token());
        UnixSocketConnector connector(io_, Path());
        auto silent = Await(connector.Connect());
        // A client that connects and writes nothing does not hold up the cancellation, whether
        // the acceptor already waits for its first byte or not yet.
        source.Cancel();
        EXPECT_THROW((void)Await(accepted), plat::OperationCanceledException);
        silent->Close();
    }
    // The listener outlives its acceptors: a new one serves the next client.
    UnixSocketConnectionAcceptor next(listener_);
    const auto accepted = next.Accept(plat::CancellationToken::None());
    UnixSocketConnector connector(io_, Path());
    auto client = Await(connector.Connect());
    Await(client->WriteAllAsync(Bytes{'x'}));
    client->Close();
    EXPECT_EQ(ReadToEnd(*Await(accepted)), "x");
}

}  // namespace
}  // namespace Brindlewave::Ipc
