/*
 * Speaks raw OBEX packets, written as hex, to a UwpObexServer over loopback RFCOMM and compares
 * the answers as hex. A test starts the server, opens a link that plays the phone, and exchanges
 * one packet at a time. Server callbacks append to a mutex-guarded event list and a recording
 * logger keeps the log lines, so a test can check the answer, the events and the logging of the
 * same exchange. The last test goes through CoreObexServerSession instead of using the server
 * directly.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "ObexWrapper/CoreObexHost.h"
#include "ObexWrapper/UwpObexServer.h"
#include "ObexWrapperTestSupport.h"
#include "plat/bluetooth/LoopbackRfcomm.h"
#include "plat/net/MemoryStreamSocket.h"

namespace ObexWrapper::Testing {
namespace {

using ObexLib::Testing::FromHex;
using ObexLib::Testing::ToHex;

// The length 001A is 26: 7 bytes up to the maximum packet size FFFF, then a Target header of 0013,
// or 19, bytes made of a 3-byte head and a 16-byte UUID. The spaces only group the digits.
constexpr auto kConnectFolderBrowsing =
    "80001A1000FFFF 460013 F9EC7BC4953C11D2984E525400DC9E09";
// The length 000C is 12: 7 fixed bytes and a 5-byte CB header giving connection id 1, which later
// PUTs may name. The refusal below has only the 7 fixed bytes and so hands out no id.
constexpr auto kConnectAccepted = "A0000C10001400CB00000001";
constexpr auto kConnectRefused = "D300071000 1400";

// The phone's end of one RFCOMM connection to the server, spoken in raw packets.
class PhoneLink {
public:
    // Looks the service up by id and takes the host and service names from it, so the tests start
    // the server before they build a link.
    PhoneLink(plat::bluetooth::LoopbackRfcomm& rfcomm, const plat::bluetooth::RfcommServiceId& id)
        : socket_(rfcomm.CreateSocket()) {
        const auto service = rfcomm.DeviceServiceFor(id);
        Await(socket_->ConnectAsync(service->ConnectionHostName(), service->ConnectionServiceName(),
                                    plat::net::SocketProtectionLevel::PlainSocket));
    }
    ~PhoneLink() { socket_->Close(); }
    // A copy would share socket_, and the destructor of either one would close the link for both.
    PhoneLink(const PhoneLink&) = delete;
    PhoneLink& operator=(const PhoneLink&) = delete;

    // Sends one packet and returns the answer as hex.
    std::string Exchange(std::string_view hex) {
        (void)Await(socket_->OutputStream()->WriteAsync(FromHex(hex)));
        return ReadPacket();
    }
    // The head is a code byte and a big-endian length that counts the head too. For A0 00 0C the
    // length is 12, so 9 more bytes are read. A stream that ends inside the head gives the closed
    // marker, which no hex answer can equal.
    std::string ReadPacket() {
        auto head = Read(3);
        if (head.size() < 3) return "<closed>";
        const auto length = static_cast<std::uint32_t>(head[1] << 8 | head[2]);
        const auto rest = Read(length - 3);
        head.insert(head.end(), rest.begin(), rest.end());
        return ToHex(head);
    }
    // True when the server closed this link.
    bool Closed() { return Read(1).empty(); }

private:
    Bytes Read(std::uint32_t count) {
        // A bare 3-byte answer such as A00003 leaves nothing to read, so the socket is not asked
        // for zero bytes.
        if (count == 0) return {};
        return Await(socket_->InputStream()->ReadAsync(count, plat::net::InputStreamOptions::None));
    }
    std::shared_ptr<plat::net::IStreamSocket> socket_;
};

class UwpObexServerTest : public ::testing::Test {
public:
    UwpObexServerTest() {
        server->OnConnected.Add([this] { Record("connected"); });
        // The request is recorded before the throw, so a failing subscriber still leaves its
        // event.
        server->OnRequest.Add([this](const Bytes& type, const Bytes& body) {
            Record("request " + ToHex(type) + " " + ToHex(body));
            if (throwOnRequest) throw plat::InvalidOperationException("subscriber failed");
        });
    }
    // The handlers use mutex and events, which are destroyed before server, so it is stopped
    // first. Tests that stop the server themselves cause a second Stop here.
    ~UwpObexServerTest() override { server->Stop(); }

    bool Start(const char* target = kFolderBrowsingTarget) {
        return server->Start(kFolderBrowsingShortId, {{0x0100, Bytes{0x25, 0x03, 'F', 'T', 'P'}}},
                             target);
    }
    [[nodiscard]] plat::bluetooth::RfcommServiceId ServiceId() const {
        return plat::bluetooth::RfcommServiceId::FromShortId(kFolderBrowsingShortId);
    }
    void Record(std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    }
    std::vector<std::string> Events() {
        std::lock_guard lock(mutex);
        return events;
    }

    std::shared_ptr<plat::bluetooth::LoopbackRfcomm> rfcomm = plat::bluetooth::LoopbackRfcomm::Create();
    std::shared_ptr<UwpObexServer> server =
        UwpObexServer::Create(std::make_shared<FakeClassFactory>(nullptr, rfcomm));
    // Atomic because the test changes it while the server is running and the request handler reads
    // it.
    std::atomic<bool> throwOnRequest{false};
    std::mutex mutex;
    std::vector<std::string> events;
    Brindlewave::Testing::ScopedRecordingLogger log;
};

TEST_F(UwpObexServerTest, AdvertisesAtLevelFourWithTheCallersAttributes) {
    ASSERT_TRUE(Start());
    const auto advertised = rfcomm->Advertised();
    ASSERT_EQ(advertised.size(), 1U);
    EXPECT_EQ(advertised[0].serviceId, ServiceId());
    EXPECT_EQ(advertised[0].level,
              plat::net::SocketProtectionLevel::BluetoothEncryptionWithAuthentication);
    // Whole maps are compared, so an attribute added by the server itself would fail the test as
    // well.
    EXPECT_EQ(advertised[0].attributes,
              (std::map<std::uint32_t, Bytes>{{0x0100, Bytes{0x25, 0x03, 'F', 'T', 'P'}}}));
    server->Stop();
    EXPECT_TRUE(rfcomm->Advertised().empty());
}

TEST_F(UwpObexServerTest, AnswersEachRequestOfASessionByItsKindAndChecksThePeer) {
    ASSERT_TRUE(Start());
    PhoneLink phone(*rfcomm, ServiceId());
    struct Step {
        const char* name;
        const char* request;
        const char* answer;
    };
    // All steps share one link, so their order matters. PUT gets C3 until a CONNECT is accepted,
    // and the two refused CONNECTs leave the link usable for the third. A PUT may leave out the
    // connection id, but a wrong one gets C3. A part (02) is answered 90 and a final PUT (82) A0.
    const std::vector<Step> steps = {
        {"PUT before CONNECT", "820008 CB00000001", "C30003"},
        {"CONNECT with another Target",
         "80001A1000FFFF 460013 BB582B40420C11DBB0DE0800200C9A66", kConnectRefused},
        {"CONNECT without Target", "8000071000FFFF", kConnectRefused},
        {"CONNECT", kConnectFolderBrowsing, kConnectAccepted},
        {"PUT naming another connection", "820008 CB00000002", "C30003"},
        {"PUT part with Body only", "020009 480006 040506", "900003"},
        {"PUT final", "820012 CB00000001 420004 78 490006 010203", "A00003"},
        {"PUT final without Type and with an empty End-of-Body", "820006 490003", "A00003"},
        {"GET final", "830003", "A00003"},
        {"SETPATH", "8500050200", "D10003"},
        {"ABORT", "FF0003", "D10003"},
        {"DISCONNECT", "810003", "A00003"},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(phone.Exchange(step.request), ToHex(FromHex(step.answer))) << step.name;
    }
    // Just the three accepted PUTs reach the handler; the refused ones, GET, SETPATH, ABORT and
    // DISCONNECT do not. Two spaces in a row mean an empty type, as in the part that carried only
    // a body.
    EXPECT_EQ(Events(), (std::vector<std::string>{"connected", "request  040506",
                                                  "request 78 010203", "request  "}));
    // The count matches the two refused CONNECT steps.
    EXPECT_EQ(ObexLib::Testing::CountLines(*log, Brindlewave::UiCommon::level_enum::warn,
                                           "taget guid isn't what we excpected. ours: "),
              2);
}

// The outcome is the reverse of the usual one: the CONNECT with a Target gets D3 and the one
// without is accepted, on the same link. The refusal raises no event, so "connected" appears once.
TEST_F(UwpObexServerTest, ANilTargetAcceptsOnlyAConnectWithoutTarget) {
    ASSERT_TRUE(Start(""));
    PhoneLink phone(*rfcomm, ServiceId());
    EXPECT_EQ(phone.Exchange(kConnectFolderBrowsing), ToHex(FromHex(kConnectRefused)));
    EXPECT_EQ(phone.Exchange("8000071000FFFF"), ToHex(FromHex(kConnectAccepted)));
    EXPECT_EQ(Events(), (std::vector<std::string>{"connected"}));
}

TEST_F(UwpObexServerTest, AThrowingSubscriberGetsInternalServerErrorAndServingGoesOn) {
    ASSERT_TRUE(Start());
    PhoneLink phone(*rfcomm, ServiceId());
    ASSERT_EQ(phone.Exchange(kConnectFolderBrowsing), ToHex(FromHex(kConnectAccepted)));
    // Exchange returns only after the answer has arrived, so changing the flag between exchanges
    // affects just the next request. The same PUT then gets D0 while the handler throws and A0
    // afterwards, without a new CONNECT.
    throwOnRequest = true;
    EXPECT_EQ(phone.Exchange("820006 490003"), "D00003");
    throwOnRequest = false;
    EXPECT_EQ(phone.Exchange("820006 490003"), "A00003");
    EXPECT_EQ(ObexLib::Testing::CountLines(*log, Brindlewave::UiCommon::level_enum::err,
                                           "subscriber failed"),
              1);
}

TEST_F(UwpObexServerTest, ASecondConnectionReplacesTheFirst) {
    ASSERT_TRUE(Start());
    PhoneLink first(*rfcomm, ServiceId());
    ASSERT_EQ(first.Exchange(kConnectFolderBrowsing), ToHex(FromHex(kConnectAccepted)));
    // Taken before the second link connects, because the wait below is for the loop that served
    // the first one.
    const auto firstLoop = server->ServerTask();
    PhoneLink second(*rfcomm, ServiceId());
    // The new socket has a session of its own: no CONNECT on it yet.
    EXPECT_EQ(second.Exchange("820006 490003"), "C30003");
    // Exchange already consumed the first link's only answer, so this read can end empty only
    // because the stream ended. The second link's answer comes first, which shows that the server
    // has taken over the new socket.
    EXPECT_TRUE(first.Closed());
    Await(firstLoop);
    EXPECT_EQ(second.Exchange(kConnectFolderBrowsing), ToHex(FromHex(kConnectAccepted)));
}

// Hands a socket straight to AcceptConnection, as a listener might when a connection arrives late.
// The socket must end up closed and no serving task may exist, so there is no loop left to wait
// for.
TEST_F(UwpObexServerTest, AConnectionArrivingAfterStopIsClosedWithoutServing) {
    ASSERT_TRUE(Start());
    server->Stop();
    auto [local, peer] = plat::net::MemoryStreamSocket::CreatePair();
    server->AcceptConnection(local);
    EXPECT_TRUE(local->IsClosed());
    EXPECT_FALSE(server->ServerTask().IsValid());
    EXPECT_TRUE(Events().empty());
}

TEST_F(UwpObexServerTest, AFailingStepLeavesNothingAdvertised) {
    struct Case {
        const char* name;
        std::function<void(plat::bluetooth::LoopbackRfcomm&)> fail;
    };
    // The literal is too large for a signed 32-bit integer, hence the cast, which gives a negative
    // value.
    constexpr std::int32_t kUnreachable = static_cast<std::int32_t>(0x80072751);
    const std::vector<Case> cases = {
        {"provider", [](auto& r) { r.FailNextProviderCreation(kUnreachable); }},
        {"bind", [](auto& r) { r.FailNextBind(kUnreachable); }},
        {"advertising", [](auto& r) { r.FailNextAdvertising(kUnreachable); }},
    };
    // Every case uses the same server and loopback, so each Start also shows that the failure
    // before it left nothing behind that blocks a retry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.fail(*rfcomm);
        EXPECT_FALSE(Start());
        EXPECT_TRUE(rfcomm->Advertised().empty());
    }
    EXPECT_EQ(ObexLib::Testing::CountLines(*log, Brindlewave::UiCommon::level_enum::err,
                                           "Failed handling obex client:"),
              3);
    // With no failure armed, the same server object starts normally after three failed attempts.
    EXPECT_TRUE(Start());
}

// The core's server role over the server: its handlers replace each other, and each PUT
// reaches the one set last.
TEST(CoreObexServerSessionTest, HandsEachPutToTheHandlerSetLast) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    auto rfcomm = plat::bluetooth::LoopbackRfcomm::Create();
    CoreObexServerSession session(
        UwpObexServer::Create(std::make_shared<FakeClassFactory>(nullptr, rfcomm)));
    std::mutex mutex;
    std::vector<std::string> events;
    auto record = [&](std::string event) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    };
    // Would record "replaced" if it were still called; the expected events at the end have no such
    // entry.
    session.OnRequest([&](const Bytes&, const Bytes&) { record("replaced"); });
    session.OnRequest(
        [&](const Bytes& type, const Bytes& body) { record(ToHex(type) + " " + ToHex(body)); });
    session.OnConnected([&] { record("connected"); });
    ASSERT_TRUE(session.Start(kFolderBrowsingShortId, {}, kFolderBrowsingTarget));
    {
        // The inner block closes the phone's link before the session is stopped.
        PhoneLink phone(*rfcomm, plat::bluetooth::RfcommServiceId::FromShortId(
                                     kFolderBrowsingShortId));
        EXPECT_EQ(phone.Exchange(kConnectFolderBrowsing), ToHex(FromHex(kConnectAccepted)));
        EXPECT_EQ(phone.Exchange("820012 CB00000001 420004 78 490006 010203"),
                  ToHex(FromHex("A00003")));
    }
    // mutex and events are declared after session and so destroyed before it. Stopping here ends
    // the session while the objects its handlers refer to still exist.
    session.Stop();
    std::lock_guard lock(mutex);
    EXPECT_EQ(events, (std::vector<std::string>{"connected", "78 010203"}));
}

}  // namespace
}  // namespace ObexWrapper::Testing
