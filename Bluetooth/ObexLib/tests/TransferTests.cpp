/*
 * Checks the functions that read and write single OBEX packets, over a client connection and over
 * bare streams. The tests send hex bytes from the far end of a MemoryLink and look at the decoded
 * packet, or write a packet and look at the bytes. Packets follow each other with no separator, so
 * a reader must consume exactly what the length field covers. That length includes the three
 * leading bytes, which makes 3 the smallest valid value.
 */
#include "ObexAsyncSupport.h"
#include "ObexLib/Headers/ObexHeaders.h"
#include "ObexLib/Io/ObexRequestIo.h"
#include "ObexLib/Io/ObexResponseIo.h"

namespace ObexLib {
namespace {

using namespace ObexLib::Testing;
using Io::ObexRequestIo;
using Io::ObexResponseIo;
using Packets::ObexResponse;

TEST(RequestTransfer, ReadsExactlyOnePacketFromAConnection) {
    MemoryLink link;
    const auto conn = link.ClientConnection();
    // Two requests in one send. The second has length 8: the 3-byte prefix, the header id CB and
    // its 4-byte value.
    link.PeerSends("820003 810008CB00000001");
    const auto put = Await(ObexRequestIo::ReadRequestAsync(conn, 10s));
    EXPECT_NE(std::dynamic_pointer_cast<Packets::ObexPutFinalRequest>(put), nullptr);
    EXPECT_TRUE(put->Headers().empty());
    // Nothing of the next request was consumed.
    const auto disconnect = Await(ObexRequestIo::ReadRequestAsync(conn, 10s));
    EXPECT_EQ(disconnect->OpCode(), 0x81);
    EXPECT_EQ(disconnect->FindHeader<Headers::ObexConnectionIdHeader>()->Value(), 1U);
}

TEST(RequestTransfer, ALengthBelowThreeFailsAfterThreeBytes) {
    MemoryLink link;
    const auto conn = link.ClientConnection();
    // Only the bad packet's three bytes are consumed, so the next read starts at 81 and succeeds.
    link.PeerSends("020002 810003");
    EXPECT_EQ(
        MessageIf<plat::ArgumentException>(FailureOf(ObexRequestIo::ReadRequestAsync(conn, 10s))),
        "Invalid request packet length 2, must be >=3");
    EXPECT_EQ(Await(ObexRequestIo::ReadRequestAsync(conn, 10s))->OpCode(), 0x81);
    // The response reader has the same limit but words its message differently.
    link.PeerSends("020002");
    EXPECT_EQ(MessageIf<plat::ArgumentException>(
                  FailureOf(ObexResponseIo::ReadResponseAsync<ObexResponse>(conn))),
              "Invalid packet length 2, must be >=3");
}

TEST(RequestTransfer, TheRestOfARequestIsBoundedByTheTimeout) {
    auto clock = std::make_shared<WatchedClock>();
    plat::ScopedDefaultClock scoped(clock);
    MemoryLink link;
    const auto conn = link.ClientConnection();
    // The read starts before any byte is there; the timer is awaited only after the first byte is
    // sent.
    auto read = ObexRequestIo::ReadRequestAsync(conn, 10s);
    link.PeerSends("81");
    clock->WaitForTimers(1);
    // 9 seconds leave the read pending; one more reaches the limit of 10 exactly, which is enough
    // to fail it.
    clock->Advance(9s);
    EXPECT_FALSE(read.IsCompleted());
    clock->Advance(1s);
    EXPECT_TRUE(Is<plat::TimeoutException>(FailureOf(read)));
}

TEST(ResponseTransfer, DecodesTheCodeAndHeaders) {
    MemoryLink link;
    link.PeerSends("A00008CB00000001");
    const auto response =
        Await(ObexResponseIo::ReadResponseAsync<ObexResponse>(link.ClientConnection()));
    EXPECT_EQ(response->ResponseCode(), Packets::Final(Packets::ObexResponseCode::OK));
    ASSERT_EQ(response->Headers().size(), 1U);
    EXPECT_EQ(response->FindHeader<Headers::ObexConnectionIdHeader>()->Value(), 1U);
}

TEST(StreamTransfer, TwoPacketsOfEitherKindFollowEachOtherOnOneStream) {
    MemoryLink link;
    const auto input = link.local->InputStream();
    // Hands out one byte per read, so the reader has to gather even the two-byte length from
    // several reads.
    link.local->SetReadChunkSize(1);
    link.PeerSends("A00003 900008CB00000002");
    EXPECT_EQ(Await(ObexResponseIo::ReadResponseAsync<ObexResponse>(input))->ResponseCode(),
              Packets::Final(Packets::ObexResponseCode::OK));
    EXPECT_EQ(Await(ObexResponseIo::ReadResponseAsync<ObexResponse>(input))->ResponseCode(),
              Packets::Final(Packets::ObexResponseCode::CONTINUE));
    // Requests too: the reader leaves the stream open after a successful read.
    link.PeerSends("820006490003 810003");
    EXPECT_EQ(Await(ObexRequestIo::ReadRequestAsync(input))->OpCode(), 0x82);
    EXPECT_EQ(Await(ObexRequestIo::ReadRequestAsync(input))->OpCode(), 0x81);
}

TEST(StreamTransfer, AFailedReadClosesTheInput) {
    MemoryLink link;
    const auto input = link.local->InputStream();
    // Two of the three prefix bytes, then the end of the stream: the length can't be completed.
    link.PeerSends("8100");
    link.peer->Close();
    EXPECT_TRUE(Is<plat::EndOfStreamException>(FailureOf(ObexRequestIo::ReadRequestAsync(input))));
    // The failed read closed the stream, so a further read fails with a platform error and not
    // with another end of stream.
    EXPECT_TRUE(Is<plat::PlatformException>(
        FailureOf(input->ReadAsync(1, plat::net::InputStreamOptions::None))));
}

TEST(StreamTransfer, WritesGoOutInOneWrite) {
    MemoryLink link;
    auto disconnect = std::make_shared<Packets::ObexDisconnectRequest>();
    Await(ObexRequestIo::WriteRequestAsync(link.local->OutputStream(), disconnect));
    Await(ObexResponseIo::WriteResponseAsync(link.local->OutputStream(),
                                             std::make_shared<ObexResponse>()));
    // One entry for each packet: prefix and content are not written separately.
    EXPECT_EQ(link.local->Writes(), (std::vector<Bytes>{FromHex("810003"), FromHex("A00003")}));
}

TEST(RequestTransfer, AReceivedRequestIsWrittenWithItsCachedBytes) {
    // The Name header's length field is short by two; ROBUST mode decodes it anyway, and the
    // request goes out again exactly as received.
    const auto received = FromHex("83000A 010005 00410000");
    auto request = std::make_shared<Packets::ObexGetFinalRequest>();
    // Decodes the headers and also keeps the bytes. The seven-byte header claims a length of 5, so
    // a fresh encoding would differ from what came in and fail the comparison below.
    request->SetRawData(received);
    MemoryLink link;
    Await(ObexRequestIo::WriteRequestAsync(link.ClientConnection(), request));
    EXPECT_EQ(link.PeerReceives(static_cast<std::uint32_t>(received.size())), received);
}

}  // namespace
}  // namespace ObexLib
