#include <gtest/gtest.h>

#include <condition_variable>
#include <algorithm>
#include <fstream>
#include <future>
#include <sstream>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "ObexLib/Headers/Base/ObexByteSequenceHeader.h"
#include "ObexLib/Testing/PhoneMapService.h"
#include "ObexLib/Testing/SimMapPhone.h"
#include "ObexWrapper/CoreObexHost.h"
#include "ObexTestSupport.h"
#include "ObexWrapperTestSupport.h"
#include "TcpBridge.h"
#include "corepwa/map/MapClient.h"
#include "peers/OpenObexPeer.h"
#include "plat/ManualLoop.h"
#include "plat/bluetooth/sim/SimScenario.h"

namespace ObexWrapper::Testing {
namespace {

namespace map = plat::corepwa::map;
using ObexLib::Testing::PhoneMapService;
using ObexLib::Testing::PhoneObexOperation;

constexpr std::uint64_t kPhoneAddress = 0xA4C3F0445566ULL;
const std::string kAlice = "0123456789ABCDEF0123456789ABCDEF";

// What the session raised, for waiting on.
class Raised {
public:
    void Reports(const std::vector<map::EventReport>& reports) {
        std::lock_guard lock(mutex_);
        reports_.insert(reports_.end(), reports.begin(), reports.end());
        changed_.notify_all();
    }
    void Malformed() {
        std::lock_guard lock(mutex_);
        ++malformed_;
        changed_.notify_all();
    }
    void LinkLost() {
        std::lock_guard lock(mutex_);
        ++linkLost_;
        changed_.notify_all();
    }
    std::vector<map::EventReport> WaitForReports(std::size_t count) {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(lock, kDeadline, [&] { return reports_.size() >= count; }));
        return reports_;
    }
    int WaitForMalformed(int count) {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(lock, kDeadline, [&] { return malformed_ >= count; }));
        return malformed_;
    }
    int WaitForLinkLost() {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(lock, kDeadline, [&] { return linkLost_ > 0; }));
        return linkLost_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<map::EventReport> reports_;
    int malformed_ = 0;
    int linkLost_ = 0;
};

// The PC's message-access session, over the core's OBEX host roles, with a simulated phone
// serving its sample store.
class MapSessionTest : public ::testing::Test {
public:
    MapSessionTest() { session = NewSession(); }
    ~MapSessionTest() override { session->Disconnect(); }

    std::shared_ptr<map::MapClient> NewSession() {
        auto factory = std::make_shared<FakeClassFactory>(
            std::make_shared<Brindlewave::Bluetooth::BtDeviceFactory>(), simPhone.rfcomm);
        auto client = std::make_unique<CoreObexClientSession>(
            UwpObexClient::Create(kPhoneAddress, factory, clock));
        auto server = std::make_unique<CoreObexServerSession>(UwpObexServer::Create(factory));
        auto created = std::make_shared<map::MapClient>(std::move(client), std::move(server));
        created->OnReports([this](const auto& reports) { raised.Reports(reports); },
                           [this] { raised.Malformed(); });
        created->OnLinkLost([this] { raised.LinkLost(); });
        return created;
    }
    void OfferAndConnect() {
        Await(phoneMap->Offer());
        ASSERT_EQ(session->Connect(), map::codes::Success);
    }

    ObexLib::Testing::SimMapPhone simPhone{kPhoneAddress, ObexLib::Testing::SamplePhoneMapStore()};
    std::shared_ptr<PhoneMapService>& phoneMap = simPhone.map;
    std::shared_ptr<WatchedClock> clock = std::make_shared<WatchedClock>();
    Raised raised;
    std::shared_ptr<map::MapClient> session;
    Brindlewave::Testing::ScopedRecordingLogger log;
};

TEST_F(MapSessionTest, ConnectsToTheMessageFolderAndRegistersForNotifications) {
    OfferAndConnect();
    EXPECT_TRUE(phoneMap->NotificationsRegistered());
    const auto requests = phoneMap->Requests();
    ASSERT_EQ(requests.size(), 4U);
    EXPECT_EQ(requests[0].operation, PhoneObexOperation::SetPath);
    EXPECT_EQ(requests[0].name, std::optional<std::string>(""));
    EXPECT_EQ(requests[1].name, std::optional<std::string>("telecom"));
    EXPECT_EQ(requests[2].name, std::optional<std::string>("msg"));
    EXPECT_EQ(requests[3].operation, PhoneObexOperation::Put);
    EXPECT_EQ(requests[3].type, std::optional<std::string>("x-bt/MAP-NotificationRegistration"));
    ASSERT_TRUE(requests[3].appParameters);
    EXPECT_EQ(*requests[3].appParameters,
              (ObexLib::Headers::UtilityIntermediate::TlvList{{0x0E, {1}}}));
    EXPECT_EQ(requests[3].body, (Bytes{'0'}));

    session->Disconnect();
    EXPECT_FALSE(phoneMap->NotificationsRegistered());
}

TEST_F(MapSessionTest, ConnectAnswersRejectedWhenRefusedAndFailureWithoutTheService) {
    EXPECT_EQ(session->Connect(), map::codes::ConnectionFailure);
    Await(phoneMap->Offer());
    phoneMap->RefuseConnect(true);
    session = NewSession();
    EXPECT_EQ(session->Connect(), map::codes::ConnectionRejected);
}

TEST_F(MapSessionTest, ListingsPageAsThePhoneStoresThem) {
    OfferAndConnect();
    const auto store = ObexLib::Testing::SamplePhoneMapStore();
    const auto all = session->ConversationList(0, 10);
    ASSERT_EQ(all.code, map::codes::Success);
    EXPECT_EQ(all.value, store.conversations);
    const auto second = session->ConversationList(1, 1);
    ASSERT_EQ(second.code, map::codes::Success);
    EXPECT_EQ(second.value, std::vector<map::ConversationEntry>{store.conversations[1]});

    const auto messages = session->Conversation(kAlice, 0, 10);
    ASSERT_EQ(messages.code, map::codes::Success);
    ASSERT_EQ(messages.value.size(), 3U);  // the deleted one is not listed
    EXPECT_EQ(messages.value[0].handle, "0000000000000011");
    EXPECT_EQ(messages.value[0].dateTime, "20240105T101500");
    EXPECT_TRUE(messages.value[0].incoming);
    EXPECT_EQ(messages.value[0].senderNumber, "+15550101");
    EXPECT_EQ(messages.value[0].text, "See you at ten");
    EXPECT_EQ(messages.value[1].status, static_cast<std::int32_t>(map::MessageState::Sent));
    EXPECT_EQ(messages.value[2].text, "A line\r\nEND:MSG\r\ninside");
    const auto paged = session->Conversation(kAlice, 1, 1);
    ASSERT_EQ(paged.code, map::codes::Success);
    ASSERT_EQ(paged.value.size(), 1U);
    EXPECT_EQ(paged.value[0].handle, "0000000000000012");
}

// The simulated world's fixture for the app's run carries the phone's store: the one there is
// the sample store every session test runs against.
TEST(PhoneMapStoreFixture, TheScenarioFixtureGivesEachPhoneItsStore) {
    std::ifstream file(std::string(OBEX_WRAPPER_TEST_DATA_DIR) + "/map_phone.json");
    std::stringstream text;
    text << file.rdbuf();
    plat::bluetooth::sim::SimPlatformOptions options;
    options.Clock = std::make_shared<plat::ManualClock>();
    options.Context = plat::ManualLoop::Create();
    const auto scenario = plat::bluetooth::sim::SimScenario::Load(text.str(), options);
    ASSERT_TRUE(scenario->MessageStore(0));
    EXPECT_FALSE(scenario->MessageStore(1));
    EXPECT_EQ(ObexLib::Testing::PhoneMapStoreFromJson(*scenario->MessageStore(0)),
              ObexLib::Testing::SamplePhoneMapStore());
    const auto services = PhoneMapService::FromScenario(*scenario);
    ASSERT_EQ(services.size(), 1U);
    EXPECT_EQ(services[0]->Find("0000000000000014")->message.content, "A line\r\nEND:MSG\r\ninside");
}

TEST(PhoneMapStoreFixture, StoresItCannotReadAreArgumentErrors) {
    const char* const bad[] = {
        "[",
        R"({"messages": [{"folder": "inbox"}]})",
        R"({"messages": [{"folder": "inbox", "handle": "12/../x"}]})",
        R"({"messages": [{"folder": "inbox", "handle": "00000000000000011"}]})",
        R"({"messages": [{"folder": "drafts", "handle": "11"}]})",
        R"({"messages": [{"folder": "inbox", "handle": "11"}, {"folder": "sent", "handle": "11"}]})",
        R"({"messages": [{"folder": "inbox", "handle": "11", "conversationId": "ABC"}]})",
        R"({"conversations": [{"name": "no id"}]})",
        R"({"conversations": [{"id": 7}]})",
    };
    for (const auto* json : bad) {
        EXPECT_THROW((void)ObexLib::Testing::PhoneMapStoreFromJson(json), plat::ArgumentException)
            << json;
    }
}

// openobex, an OBEX engine written apart from ours, stands in for the phone's 0x1132 service
// and serves a listing written for the test; the exchange is what a phone sees.
TEST_F(MapSessionTest, TheClientRunsAgainstOpenObexServingAFixtureListing) {
    const std::string listing =
        R"(<MAP-convo-listing version="1.0">)"
        R"(<conversation id="0123456789ABCDEF0123456789ABCDEF" name="Alice" )"
        R"(last_activity="20240105T101500" read_status="no" summary="See you at ten">)"
        R"(<participant uci="+15550101" name="Alice"/></conversation></MAP-convo-listing>)";
    ObexLib::Testing::OpenObexTcpPeer peer{{.getBody = Bytes(listing.begin(), listing.end()),
                                            .acceptSetPathAndPut = true}};
    Await(simPhone.phone->OfferRfcomm(
        plat::bluetooth::RfcommServiceId::FromShortId(0x1132),
        [port = peer.Port()](std::shared_ptr<plat::net::IStreamSocket> socket) {
            plat::Detach(BridgeToTcp(std::move(socket), port));
        }));
    ASSERT_EQ(session->Connect(), map::codes::Success);
    const auto listed = session->ConversationList(0, 10);
    ASSERT_EQ(listed.code, map::codes::Success);
    const map::ConversationEntry alice{
        kAlice, "Alice", "20240105T101500", "no", "See you at ten", {{"+15550101", "Alice"}}};
    EXPECT_EQ(listed.value, std::vector<map::ConversationEntry>{alice});

    ObexLib::Testing::OpenObexPeer* const openObex = Await(peer.Accepted());
    ASSERT_NE(openObex, nullptr);
    // CONNECT, SETPATH to the root, telecom and msg, the registration PUT, the listing GET.
    EXPECT_EQ(openObex->Commands(), (std::vector<int>{0x00, 0x05, 0x05, 0x05, 0x02, 0x03}));
    EXPECT_EQ(openObex->Types(),
              (std::vector<std::string>{"", "", "", "", "x-bt/MAP-NotificationRegistration",
                                        "x-bt/MAP-convo-listing"}));
    EXPECT_EQ(openObex->PutBodies(), std::vector<Bytes>{Bytes{'0'}});
}

// Written from the two protocols' descriptions: GET final, Connection Id, Type
// "x-bt/MAP-convo-listing" with its terminator, MaxListCount 10 and ListStartOffset 0.
TEST_F(MapSessionTest, TheFirstConversationListingGetIsTheBytesTheProtocolsDescribe) {
    OfferAndConnect();
    ASSERT_EQ(session->ConversationList(0, 10).code, map::codes::Success);
    const auto exchanges = phoneMap->Exchanges();
    const auto get = std::find_if(exchanges.begin(), exchanges.end(), [](const auto& exchange) {
        return exchange.request->OpCode() == 0x83;
    });
    ASSERT_NE(get, exchanges.end());
    EXPECT_EQ(ObexLib::Testing::ToHex(get->request->RawData()),
              ObexLib::Testing::ToHex(ObexLib::Testing::Trace("map_convo_listing_get")));
}

TEST_F(MapSessionTest, SendPushesTheExactBytesAndTheStatusReportsFollow) {
    OfferAndConnect();
    const std::string text = "h\xC3\xA9llo \xF0\x9F\x91\x8B";
    const auto sent = session->Send(0, {"+15550100"}, text, 30000);
    ASSERT_EQ(sent.code, map::codes::Success);
    const auto stored = phoneMap->Find(sent.value);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->folder, "sent");
    EXPECT_EQ(stored->message.content, text);
    ASSERT_EQ(stored->message.recipients.size(), 1U);
    EXPECT_EQ(stored->message.recipients[0].tels, std::vector<std::string>{"+15550100"});
    const auto reports = raised.WaitForReports(2);
    EXPECT_EQ(reports[0].type, "SendingSuccess");
    EXPECT_EQ(reports[0].handle, sent.value);
    EXPECT_EQ(reports[1].type, "DeliverySuccess");
}

TEST_F(MapSessionTest, ALongPushGoesInPartsOfAtMostOneKibibyte) {
    OfferAndConnect();
    const std::string text(3000, 'x');
    const auto sent = session->Send(0, {"+15550100"}, text, 30000);
    ASSERT_EQ(sent.code, map::codes::Success);
    EXPECT_EQ(phoneMap->Find(sent.value)->message.content, text);
    std::vector<std::pair<int, std::size_t>> puts;  // operation code, body bytes
    for (const auto& exchange : phoneMap->Exchanges()) {
        const auto code = static_cast<int>(exchange.request->OpCode());
        if (code != 0x02 && code != 0x82) continue;
        std::size_t body = 0;
        for (const auto& header : exchange.request->Headers()) {
            const auto id = static_cast<int>(header->Id());
            if (id != 0x48 && id != 0x49) continue;
            const auto sequence =
                std::dynamic_pointer_cast<ObexLib::Headers::Base::ObexByteSequenceHeader>(header);
            body += sequence && sequence->Value() ? sequence->Value()->size() : 0;
        }
        puts.emplace_back(code, body);
    }
    // The registration, then the bMessage of about 3,200 bytes: three full parts and a final.
    ASSERT_EQ(puts.size(), 5U);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(puts[i], (std::pair<int, std::size_t>{0x02, 1024}));
    EXPECT_EQ(puts[4].first, 0x82);
    EXPECT_LE(puts[4].second, 1024U);
}

TEST_F(MapSessionTest, IncomingMessagesAndStatusChangesReachTheSession) {
    OfferAndConnect();
    const auto handle = phoneMap->ReceiveSms("+15550101", "Alice", "new one", kAlice);
    const auto reports = raised.WaitForReports(1);
    EXPECT_EQ(reports[0].type, "NewMessage");
    EXPECT_EQ(reports[0].handle, handle);
    EXPECT_EQ(reports[0].folder, "telecom/msg/inbox");
    const auto message = session->Message(handle);
    ASSERT_EQ(message.code, map::codes::Success);
    EXPECT_EQ(message.value.text, "new one");
    EXPECT_EQ(message.value.senderNumber, "+15550101");
    EXPECT_TRUE(message.value.incoming);

    EXPECT_EQ(session->SetStatus(handle, 0, 1), map::codes::Success);
    EXPECT_EQ(phoneMap->Find(handle)->entry.read, "yes");
    EXPECT_EQ(session->SetStatus(handle, 1, 1), map::codes::Success);
    EXPECT_EQ(phoneMap->Find(handle)->folder, "deleted");
    EXPECT_EQ(session->SetStatus("unknown", 0, 1), map::codes::CommunicationError);
}

TEST_F(MapSessionTest, MalformedReportsAreReportedAndTheSessionStaysUp) {
    OfferAndConnect();
    phoneMap->SendRawReport("<MAP-event-report version=\"1.0\"><event type=\"NewMessage\"/></MAP-event-report>");
    phoneMap->SendRawReport("<wrong-root></MAP-event-report>");
    EXPECT_EQ(raised.WaitForMalformed(2), 2);
    // A report in parts is joined until its document closes.
    phoneMap->SendRawReport(
        map::BuildEventReport({"1.0", "MessageDeleted", "42", "telecom/msg/deleted", "", "", "", ""}), 16);
    const auto reports = raised.WaitForReports(1);
    EXPECT_EQ(reports[0].handle, "42");
    EXPECT_EQ(session->ConversationList(0, 1).code, map::codes::Success);
}

TEST_F(MapSessionTest, ALinkDroppedMidRequestAnswersAbortedOnce) {
    OfferAndConnect();
    phoneMap->HoldReplies();
    auto pending = std::async(std::launch::async, [&] { return session->ConversationList(0, 10); });
    ASSERT_TRUE(phoneMap->WaitForRequests(5, kDeadline));
    phoneMap->DropLink();
    phoneMap->ReleaseReplies();
    ASSERT_EQ(pending.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(pending.get().code, map::codes::ConnectionAborted);
    EXPECT_EQ(raised.WaitForLinkLost(), 1);
}

}  // namespace
}  // namespace ObexWrapper::Testing
