#include "ObexAsyncSupport.h"
#include "ObexLib/CliSrv/Client/ObexClient.h"
#include "ObexLib/Errors/ObexExceptions.h"
#include "ObexLib/Headers/ObexHeaders.h"
#include "plat/TaskHooks.h"

namespace ObexLib {
namespace {

using namespace ObexLib::Testing;
using Brindlewave::Testing::ScopedRecordingLogger;
using Brindlewave::UiCommon::level_enum;
using CliSrv::Client::ObexClient;
using Packets::ObexResponse;
using Packets::ObexResponseCode;

// A client over an in-memory link, on a clock the test drives, with no failure left unobserved.
class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        unobserved_ = plat::UnobservedTaskException().Add(
            [this](plat::UnobservedTaskExceptionEventArgs&) { ++unobservedCount_; });
    }
    void TearDown() override {
        client->Dispose();
        plat::UnobservedTaskException().Remove(unobserved_);
        EXPECT_EQ(unobservedCount_.load(), 0);
    }

    std::shared_ptr<WatchedClock> clock = std::make_shared<WatchedClock>();
    plat::ScopedDefaultClock scopedClock{clock};
    ScopedRecordingLogger log;
    MemoryLink link;
    std::shared_ptr<CliSrv::Client::ObexClientConnection> connection = link.ClientConnection();
    std::shared_ptr<ObexClient> client = ObexClient::Create(connection);

private:
    plat::EventToken unobserved_;
    std::atomic<int> unobservedCount_{0};
};

auto Disconnect() {
    return std::make_shared<Packets::ObexDisconnectRequest>();
}

TEST_F(ClientTest, ConnectGetsAConnectResponseAndOtherRequestsAPlainOne) {
    auto connect = std::make_shared<Packets::ObexConnectRequest>();
    connect->SetMaximumObexPacketSize(0xFC00);
    connect->AddHeader(std::make_shared<Headers::ObexTargetHeader>(
        plat::Guid::Parse("bb582b40-420c-11db-b0de-0800200c9a66")));
    auto pending = client->RequestAsync(connect);
    EXPECT_EQ(ToHex(link.PeerReceives(26)),
              "80001A1000FC004600"
              "13BB582B40420C11DBB0DE0800200C9A66");
    link.PeerSends("A0000C10000400CB00000007");
    const auto response = std::dynamic_pointer_cast<Packets::ObexConnectResponse>(Await(pending));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->MaximumObexPacketSize(), 1024);
    EXPECT_EQ(response->FindHeader<Headers::ObexConnectionIdHeader>()->Value(), 7U);
    ASSERT_EQ(link.local->ConnectCalls().size(), 1U);
    EXPECT_EQ(link.local->ConnectCalls()[0].host, "phone");
    EXPECT_EQ(link.local->ConnectCalls()[0].service, "7");

    pending = client->RequestAsync(Disconnect());
    EXPECT_EQ(ToHex(link.PeerReceives(3)), "810003");
    link.PeerSends("900003");
    const auto plain = Await(pending);
    EXPECT_EQ(typeid(*plain), typeid(ObexResponse));
    // CONTINUE comes back as it is; nothing more is sent.
    EXPECT_EQ(plain->ResponseCode(), Packets::Final(ObexResponseCode::CONTINUE));
    EXPECT_EQ(link.local->Writes().size(), 2U);
    // Requests and responses go only to the private log.
    EXPECT_EQ(CountLines(*log, level_enum::debug, "Going to send: REQ: { OpCode: 0x81"), 1);
    EXPECT_EQ(CountLines(*log, level_enum::debug, "Received: RSP: { ResponseCode: 0x90"), 1);
    for (const auto& line : log->Lines()) {
        EXPECT_EQ(line.line.find("REQ:"), std::string::npos) << line.line;
    }
}

TEST_F(ClientTest, ConcurrentRequestsWriteReadWriteRead) {
    auto first = client->RequestAsync(Disconnect());
    auto second = client->RequestAsync(std::make_shared<Packets::ObexAbortRequest>());
    EXPECT_EQ(ToHex(link.PeerReceives(3)), "810003");
    EXPECT_EQ(link.local->Writes().size(), 1U);
    link.PeerSends("A00003");
    EXPECT_EQ(Await(first)->ResponseCode(), Packets::Final(ObexResponseCode::OK));
    EXPECT_EQ(ToHex(link.PeerReceives(3)), "FF0003");
    link.PeerSends("C30003");
    EXPECT_EQ(Await(second)->ResponseCode(), Packets::Final(ObexResponseCode::FORBIDDEN));
}

TEST_F(ClientTest, ALateResponseIsDiscardedAndTheNextRequestGetsItsOwn) {
    client->SetTimeout(5s);
    auto first = client->RequestAsync(Disconnect());
    (void)link.PeerReceives(3);
    clock->WaitForTimers(2);  // write and response time limits
    clock->Advance(5s);
    EXPECT_TRUE(Is<plat::TimeoutException>(FailureOf(first)));

    link.PeerSends("C40003");  // the first request's answer, late
    auto second = client->RequestAsync(std::make_shared<Packets::ObexGetFinalRequest>());
    EXPECT_EQ(ToHex(link.PeerReceives(3)), "830003");
    link.PeerSends("A00003");
    EXPECT_EQ(Await(second)->ResponseCode(), Packets::Final(ObexResponseCode::OK));
}

TEST_F(ClientTest, ALeftOverResponseThatNeverComesFailsTheNextRequestUnwritten) {
    client->SetTimeout(5s);
    auto first = client->RequestAsync(Disconnect());
    (void)link.PeerReceives(3);
    clock->WaitForTimers(2);
    clock->Advance(5s);
    EXPECT_TRUE(Is<plat::TimeoutException>(FailureOf(first)));

    auto second = client->RequestAsync(Disconnect());
    clock->WaitForTimers(3);
    clock->Advance(5s);
    EXPECT_TRUE(Is<plat::TimeoutException>(FailureOf(second)));
    EXPECT_EQ(link.local->Writes().size(), 1U);

    // Once the late answer arrives, the next request is back in step.
    link.PeerSends("C40003");
    auto third = client->RequestAsync(Disconnect());
    (void)link.PeerReceives(3);
    link.PeerSends("A00003");
    EXPECT_EQ(Await(third)->ResponseCode(), Packets::Final(ObexResponseCode::OK));
}

TEST_F(ClientTest, AStalledWriteIsFatalAndClosesTheLink) {
    link.local->StallWrites();
    auto pending = client->RequestAsync(Disconnect());
    clock->WaitForTimers(1);
    clock->Advance(ObexClient::WriteTimeout);
    const auto failure = FailureOf(pending);
    EXPECT_TRUE(Is<Errors::ObexFatalTimeoutException>(failure));
    EXPECT_FALSE(Is<plat::TimeoutException>(failure));
    EXPECT_EQ(CountLines(*log, level_enum::err, "Timeout writing"), 1);
    EXPECT_TRUE(link.local->IsClosed());
}

TEST_F(ClientTest, DisposeEndsAWaitingRequestAsCanceledAndRefusesLaterOnes) {
    auto pending = client->RequestAsync(Disconnect());
    auto queued = client->RequestAsync(Disconnect());
    (void)link.PeerReceives(3);
    client->Dispose();
    EXPECT_TRUE(Is<plat::OperationCanceledException>(FailureOf(pending)));
    EXPECT_TRUE(Is<plat::OperationCanceledException>(FailureOf(queued)));
    EXPECT_TRUE(Is<plat::ObjectDisposedException>(FailureOf(client->RequestAsync(Disconnect()))));
    EXPECT_TRUE(link.local->IsClosed());
    EXPECT_GE(CountLines(*log, level_enum::debug,
                         "while disposing. assuming its a due to closed connection."),
              1);
}

TEST_F(ClientTest, DisposeWithALeftOverReadDoesNotBlock) {
    client->SetTimeout(1s);
    auto first = client->RequestAsync(Disconnect());
    (void)link.PeerReceives(3);
    clock->WaitForTimers(2);
    clock->Advance(1s);
    EXPECT_TRUE(Is<plat::TimeoutException>(FailureOf(first)));
    client->Dispose();
    EXPECT_TRUE(link.local->IsClosed());
}

TEST_F(ClientTest, ConnectionTextsForShortReadsAndWrites) {
    auto pending = client->RequestAsync(Disconnect());
    (void)link.PeerReceives(3);
    link.PeerSends("A0000601");
    link.peer->Close();
    EXPECT_EQ(MessageIf<plat::EndOfStreamException>(FailureOf(pending)),
              "Unexpected End Of Stream while trying to read 3 bytes. (Actually read 1 bytes)");

    MemoryLink other;
    other.local->ShortenNextWrite(1);
    EXPECT_EQ(MessageIf<plat::Exception>(
                  FailureOf(other.ClientConnection()->WriteAsync(FromHex("810003")))),
              "Failed to write data to socket. (Expected 3 bytes, actually written 1 bytes)");
}

TEST_F(ClientTest, AFailedConnectIsTriedAgainByTheNextRequest) {
    link.local->FailNextConnect(plat::net::kConnectionRefused);
    EXPECT_TRUE(Is<plat::PlatformException>(FailureOf(client->RequestAsync(Disconnect()))));
    auto retry = client->RequestAsync(Disconnect());
    (void)link.PeerReceives(3);
    link.PeerSends("A00003");
    (void)Await(retry);
    EXPECT_EQ(link.local->ConnectCalls().size(), 2U);
}

TEST(ClientConnection, DisposeOfANeverConnectedOneLogsOnlyTheCall) {
    ScopedRecordingLogger log;
    MemoryLink link;
    link.ClientConnection()->Dispose();
    ASSERT_EQ(log->Texts().size(), 1U);
    EXPECT_EQ(log->Texts()[0], "Dispose()");
    EXPECT_TRUE(link.local->IsClosed());
}

}  // namespace
}  // namespace ObexLib
