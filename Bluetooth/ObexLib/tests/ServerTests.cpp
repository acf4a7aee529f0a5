#include "ObexAsyncSupport.h"
#include "ObexLib/CliSrv/Server/ObexServer.h"
#include "ObexLib/CliSrv/Server/ObexServerConnection.h"
#include "ObexLib/Configuration/ObexLibConfig.h"
#include "ObexLib/Errors/ObexExceptions.h"
#include "ObexLib/Testing/AcceptedServerConnection.h"
#include "plat/TaskCompletionSource.h"
#include "plat/net/AsioSockets.h"

namespace ObexLib {
namespace {

using namespace ObexLib::Testing;
using Brindlewave::Testing::ScopedRecordingLogger;
using Brindlewave::UiCommon::level_enum;
using CliSrv::Server::ObexServer;
using CliSrv::Server::ObexServerConnection;
using Packets::ObexResponse;

// Collects what OnError reports.
struct ErrorLog {
    std::mutex mutex;
    std::vector<std::exception_ptr> seen;
    // Lets a test wait for a failure that does not end the serving loop, when awaiting the run
    // would hang.
    plat::TaskCompletionSource<void> first;

    // The callback keeps a pointer to this log, so the log must stay alive for as long as the
    // server can report.
    void Attach(ObexServer& server) {
        (void)server.OnError().Add([this](std::exception_ptr failure) {
            {
                std::lock_guard lock(mutex);
                seen.push_back(failure);
            }
            // Completed after the lock is released, so that a waiter resumed here can call All
            // without blocking on the mutex. Later failures find it already completed, hence the
            // Try form.
            first.TrySetResult();
        });
    }
    std::vector<std::exception_ptr> All() {
        std::lock_guard lock(mutex);
        return seen;
    }
};

class ServerTest : public ::testing::Test {
protected:
    // Subscribes before a test can call Run, so no early failure is missed.
    void SetUp() override { errors.Attach(*server); }
    // The serving loop ends (through OnError) before the fixture goes.
    void TearDown() override {
        // Disposing ends a read that is still pending; without it the wait below would not return
        // for a loop that is idle.
        connection->Dispose();
        // A test that never calls Serve leaves the task invalid, and there is nothing to wait for.
        if (run.IsValid()) {
            (void)FailureOf(run);
        }
    }

    // Answers every request with OK, or with nothing when `answerNothing` is set.
    plat::Task<void> Serve() {
        // Keeps the task in the fixture so that both the test and TearDown can wait for the same
        // run.
        return run = server->Run([this](std::shared_ptr<Packets::ObexRequest> request) {
            handled.fetch_add(1);
            lastOpCode.store(request->OpCode());
            // A default response has code OK and no headers, which goes out as A00003.
            return answerNothing.load() ? nullptr : std::make_shared<ObexResponse>();
        });
    }

    ScopedRecordingLogger log;
    MemoryLink link;
    std::shared_ptr<ObexServerConnection> connection =
        std::make_shared<AcceptedServerConnection>(link.local);
    std::shared_ptr<ObexServer> server = ObexServer::Create(connection);
    ErrorLog errors;
    std::atomic<int> handled{0};
    std::atomic<int> lastOpCode{0};
    std::atomic<bool> answerNothing{false};
    plat::Task<void> run;
};

TEST_F(ServerTest, AnswersARequestAndWaitsForTheNext) {
    (void)Serve();
    // Operation 0x81, then the two-byte length 0x0003, which counts these three bytes themselves:
    // a request without headers.
    link.PeerSends("810003");
    EXPECT_EQ(ToHex(link.PeerReceives(3)), "A00003");
    link.PeerSends("830003");
    EXPECT_EQ(ToHex(link.PeerReceives(3)), "A00003");
    EXPECT_EQ(lastOpCode.load(), 0x83);
    // Two requests were answered, and the loop is still waiting for a third.
    EXPECT_FALSE(run.IsCompleted());
    EXPECT_EQ(CountLines(*log, level_enum::debug, "Received: REQ: { OpCode: 0x83"), 1);
    EXPECT_EQ(CountLines(*log, level_enum::debug, "Going to send RSP: { ResponseCode: 0xA0"), 2);
    // A client that goes away ends the loop with one reported error, yet awaiting the run does not
    // throw.
    link.peer->Close();
    Await(run);
    EXPECT_EQ(errors.All().size(), 1U);
}

TEST_F(ServerTest, ABadOpCodeOrLengthEndsServingWithNothingWritten) {
    // The first packet has a valid length but an unknown operation; the second has a known
    // operation but a length smaller than its own three-byte prefix.
    const struct {
        const char* hex;
        const char* message;
    } cases[] = {
        {"870003", "Invalid request (bad opcode) 0x87"},
        {"810002", "Invalid request packet length 2, must be >=3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        // Each case needs its own link and server, because the failure ends the serving loop.
        MemoryLink fresh;
        auto conn = std::make_shared<AcceptedServerConnection>(fresh.local);
        auto srv = ObexServer::Create(conn);
        ErrorLog seen;
        seen.Attach(*srv);
        auto run = srv->Run([](auto) { return std::make_shared<ObexResponse>(); });
        fresh.PeerSends(c.hex);
        Await(run);
        ASSERT_EQ(seen.All().size(), 1U);
        EXPECT_EQ(MessageIf<plat::ArgumentException>(seen.All()[0]), c.message);
        // The client gets no error response either.
        EXPECT_TRUE(fresh.local->Writes().empty());
        conn->Dispose();
    }
}

TEST_F(ServerTest, InStrictModeADamagedHeaderIsReportedAndTheNextRequestServed) {
    Configuration::ScopedParsingMode strict(Configuration::ObexLibParsingMode::STRICT);
    (void)Serve();
    // The packet length 9 covers the 3-byte prefix and the 6-byte header, so the damaged request
    // is consumed whole and the next one starts at the right byte. The header's value is 00 41 00,
    // three bytes where two-byte characters are expected.
    link.PeerSends("830009 01000600 4100");  // a Name header of odd size
    // The loop survives this failure, so the test waits for the report and not for the end of the
    // run.
    Await(errors.first.GetTask());
    EXPECT_TRUE(Is<Errors::ObexParsingException>(errors.All()[0]));
    EXPECT_EQ(CountLines(*log, level_enum::warn,
                         "Parsing ERROR. Failed to read header Offending obeject type: HEADER, "
                         "Offending data: [830009010006004100]"),
              1);
    link.PeerSends("810003");
    EXPECT_EQ(ToHex(link.PeerReceives(3)), "A00003");
    // Only the second request was counted: the damaged one never reached the handler.
    EXPECT_EQ(handled.load(), 1);
    EXPECT_FALSE(run.IsCompleted());
}

// A null response is the handler's mistake, not the client's: it is reported as an invalid
// operation, and serving stops with nothing written.
TEST_F(ServerTest, AHandlerWithoutAResponseEndsServing) {
    answerNothing = true;
    (void)Serve();
    link.PeerSends("810003");
    Await(run);
    ASSERT_EQ(errors.All().size(), 1U);
    EXPECT_TRUE(Is<plat::InvalidOperationException>(errors.All()[0]));
    EXPECT_TRUE(link.local->Writes().empty());
}

TEST_F(ServerTest, AClientThatStallsAfterTheFirstByteTimesOut) {
    auto clock = std::make_shared<WatchedClock>();
    // In place before serving starts, so the server's timer runs on this clock and the test takes
    // no real seconds.
    plat::ScopedDefaultClock scoped(clock);
    server->SetTimeout(3s);
    (void)Serve();
    // One byte begins a request; the two length bytes never come, so the read stays pending.
    link.PeerSends("81");
    // The clock may move only once the timer exists. A timer armed after the Advance would count
    // its 3 seconds from the later time and not fire.
    clock->WaitForTimers(1);
    clock->Advance(3s);
    Await(run);
    EXPECT_TRUE(Is<plat::TimeoutException>(errors.All().at(0)));
}

// Serving through the loopback RFCOMM stand-in.
class PublishedServerTest : public ::testing::Test {
protected:
    const plat::bluetooth::RfcommServiceId serviceId =
        plat::bluetooth::RfcommServiceId::FromShortId(0x1132);
    std::shared_ptr<plat::bluetooth::LoopbackRfcomm> rfcomm =
        plat::bluetooth::LoopbackRfcomm::Create();
    std::shared_ptr<ObexServerConnection> connection = ObexServerConnection::Create(
        serviceId, {{0x0100, FromHex("250B4D41502D4D4E532D53657276")}}, rfcomm);
};

TEST_F(PublishedServerTest, PublishesServesTheFirstClientAndRefusesASecond) {
    auto server = ObexServer::Create(connection);
    auto run = server->Run([](auto) { return std::make_shared<ObexResponse>(); });
    // Run publishes the service asynchronously, so the lookups below must wait for it.
    Await(rfcomm->WhenAdvertised(serviceId));
    const auto advertised = rfcomm->Advertised();
    ASSERT_EQ(advertised.size(), 1U);
    EXPECT_EQ(advertised[0].serviceId, serviceId);
    EXPECT_EQ(advertised[0].level,
              plat::net::SocketProtectionLevel::BluetoothEncryptionAllowNullAuthentication);
    EXPECT_EQ(advertised[0].attributes.at(0x0100), FromHex("250B4D41502D4D4E532D53657276"));

    // Taken while the service is still advertised; the second client uses the same names after
    // advertising has stopped.
    const auto service = rfcomm->DeviceServiceFor(serviceId);
    auto client = rfcomm->CreateSocket();
    Await(client->ConnectAsync(service->ConnectionHostName(), service->ConnectionServiceName()));
    (void)Await(client->OutputStream()->WriteAsync(FromHex("810003")));
    EXPECT_EQ(Await(client->InputStream()->ReadAsync(3, plat::net::InputStreamOptions::None)),
              FromHex("A00003"));
    // The first client ends the advertising, since one connection serves one client.
    EXPECT_TRUE(rfcomm->Advertised().empty());
    EXPECT_NE(connection->Socket(), nullptr);

    auto second = rfcomm->CreateSocket();
    EXPECT_THROW(Await(second->ConnectAsync(service->ConnectionHostName(),
                                            service->ConnectionServiceName())),
                 plat::PlatformException);
    client->Close();
    Await(run);
    connection->Dispose();
}

TEST_F(PublishedServerTest, DisposeBeforeAnyClientStopsAdvertisingAndCancelsRun) {
    auto server = ObexServer::Create(connection);
    auto run = server->Run([](auto) { return std::make_shared<ObexResponse>(); });
    Await(rfcomm->WhenAdvertised(serviceId));
    ASSERT_EQ(rfcomm->Advertised().size(), 1U);
    // Read before Dispose, which empties the advertised list.
    const auto port = rfcomm->Advertised()[0].port;
    connection->Dispose();
    // No client was ever connected, so the run fails with a cancellation where a lost client would
    // let it complete.
    EXPECT_TRUE(Is<plat::OperationCanceledException>(FailureOf(run)));
    EXPECT_TRUE(rfcomm->Advertised().empty());
    // A plain TCP connect to the old port shows that the listening socket itself is closed, not
    // just taken off the list.
    auto late = plat::net::CreateTcpStreamSocket();
    EXPECT_THROW(Await(late->ConnectAsync("127.0.0.1", std::to_string(port))),
                 plat::PlatformException);
}

TEST_F(PublishedServerTest, PlatformFailuresFailTheWait) {
    rfcomm->FailNextAdvertising(-2147023728);
    // The failure reaches the caller through the task of the wait.
    auto failure = FailureOf(connection->WaitForClientAsync());
    ASSERT_TRUE(Is<plat::PlatformException>(failure));
    // A connection that never waited for a client must be disposable too.
    ObexServerConnection::Create(serviceId, rfcomm)->Dispose();
}

}  // namespace
}  // namespace ObexLib
