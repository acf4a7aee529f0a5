#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <future>
#include <sstream>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "ObexLib/Testing/PhonePbapService.h"
#include "ObexLib/Testing/SimPbapPhone.h"
#include "ObexTestSupport.h"
#include "ObexWrapper/CoreObexHost.h"
#include "ObexWrapperTestSupport.h"
#include "corepwa/pbap/PbapClient.h"
#include "plat/bluetooth/sim/SimScenario.h"

namespace ObexWrapper::Testing {
namespace {

namespace pbap = plat::corepwa::pbap;
using ObexLib::Testing::PhoneObexOperation;
using ObexLib::Testing::PhonePbapService;
using Numbers = std::vector<std::pair<std::string, std::string>>;

constexpr std::uint64_t kPhoneAddress = 0xA4C3F0445566ULL;

std::string Fixture() {
    std::ifstream in(std::string(PBAP_FIXTURE_DIR) + "/phonebook_phone.json", std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// What the session raised, for waiting on.
class Raised {
public:
    void LinkLost() {
        std::lock_guard lock(mutex_);
        ++linkLost_;
        changed_.notify_all();
    }
    void Log(const std::string& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    }
    int WaitForLinkLost() {
        std::unique_lock lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(lock, kDeadline, [&] { return linkLost_ > 0; }));
        return linkLost_;
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int linkLost_ = 0;
    std::vector<std::string> lines_;
};

// The PC's phonebook session over the core's OBEX client role, with a simulated phone
// serving the fixture's phonebook.
class PbapSessionTest : public ::testing::Test {
public:
    PbapSessionTest() { session = NewSession(); }
    ~PbapSessionTest() override { session->Disconnect(); }

    std::shared_ptr<pbap::PbapClient> NewSession() {
        auto factory = std::make_shared<FakeClassFactory>(
            std::make_shared<Brindlewave::Bluetooth::BtDeviceFactory>(), simPhone.rfcomm);
        auto created = std::make_shared<pbap::PbapClient>(std::make_unique<CoreObexClientSession>(
            UwpObexClient::Create(kPhoneAddress, factory, clock)));
        created->OnLinkLost([this] { raised.LinkLost(); });
        created->OnLog([this](const std::string& line) { raised.Log(line); });
        return created;
    }
    void OfferAndConnect() {
        Await(phone->Offer());
        ASSERT_EQ(session->Connect(), pbap::codes::Success);
    }

    const pbap::Card& PhoneCard(std::size_t index) const { return store.phonebook.at(index); }

    ObexLib::Testing::PhonePbapStore store = ObexLib::Testing::PhonebookFromFixture(Fixture());
    ObexLib::Testing::SimPbapPhone simPhone{kPhoneAddress, store};
    std::shared_ptr<PhonePbapService>& phone = simPhone.pbap;
    std::shared_ptr<WatchedClock> clock = std::make_shared<WatchedClock>();
    Raised raised;
    std::shared_ptr<pbap::PbapClient> session;
    Brindlewave::Testing::ScopedRecordingLogger log;
};

TEST_F(PbapSessionTest, TheFixtureIsAlsoAScenarioTheSimulatorLoads) {
    plat::bluetooth::sim::SimPlatformOptions options;
    options.Clock = std::make_shared<plat::ManualClock>();
    options.Context = simPhone.loop->Context();
    const auto scenario = plat::bluetooth::sim::SimScenario::Load(Fixture(), options);
    EXPECT_EQ(scenario->Phones().size(), 1U);
    ASSERT_EQ(store.phonebook.size(), 4U);
    EXPECT_EQ(PhoneCard(0).formattedName, "Pat Owner");
    EXPECT_EQ(PhoneCard(0).handle, "0.vcf");
    EXPECT_GT(PhoneCard(1).photo.size(), 2000U);
    EXPECT_EQ(store.missed.size(), 2U);
    EXPECT_EQ(store.newMissedCalls, 2);
    EXPECT_THROW((void)ObexLib::Testing::PhonebookFromFixture("{\"phones\": 3}"),
                 plat::ArgumentException);
}

TEST_F(PbapSessionTest, ConnectsToThePhonebookFolder) {
    OfferAndConnect();
    const auto requests = phone->Requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].operation, PhoneObexOperation::SetPath);
    EXPECT_EQ(requests[0].name, std::optional<std::string>("telecom"));
    EXPECT_EQ(requests[1].name, std::optional<std::string>("pb"));
    EXPECT_TRUE(session->IsConnected());
}

TEST_F(PbapSessionTest, ConnectAnswersFailureWithoutTheServiceAndRejectedWhenRefused) {
    EXPECT_EQ(session->Connect(), pbap::codes::ConnectionFailure);
    Await(phone->Offer());
    phone->RefuseConnect(true);
    session = NewSession();
    EXPECT_EQ(session->Connect(), pbap::codes::ConnectionRejected);
}

TEST_F(PbapSessionTest, ThePulledPhonebookEqualsThePhonesCards) {
    OfferAndConnect();
    const auto pulled = session->PullPhonebook();
    ASSERT_EQ(pulled.code, pbap::codes::Success);
    ASSERT_EQ(pulled.value.cards.size(), store.phonebook.size());
    for (std::size_t i = 0; i < store.phonebook.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& card = pulled.value.cards[i];
        EXPECT_EQ(card.handle, std::to_string(i) + ".vcf");
        EXPECT_EQ(card.formattedName, PhoneCard(i).formattedName);
        EXPECT_EQ(NumbersByType(card), NumbersByType(PhoneCard(i)));
        EXPECT_EQ(card.photo, PhoneCard(i).photo);
        EXPECT_EQ(card.organization, PhoneCard(i).organization);
    }
    EXPECT_EQ(NumbersByType(pulled.value.cards[1]),
              (Numbers{{"CELL", "+15550101"}, {"WORK", "+15550111"}, {"CELL2", "+15550121"}}));
    EXPECT_EQ(MainNumber(pulled.value.cards[1]), "+15550111");
    EXPECT_EQ(pulled.value.cards[3].formattedName, "\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E");
    EXPECT_EQ(pulled.value.version, 0x89ABCDEFU);  // the counter's low 32 bits

    const auto get = phone->Requests().back();
    EXPECT_EQ(get.type, std::optional<std::string>("x-bt/phonebook"));
    EXPECT_EQ(get.name, std::optional<std::string>("telecom/pb.vcf"));
    ASSERT_TRUE(get.appParameters);
    EXPECT_EQ(*get.appParameters,
              (ObexLib::Headers::UtilityIntermediate::TlvList{
                  {0x07, {0x01}},
                  {0x06, {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x8F}},
                  {0x04, {0xFF, 0xFF}},
                  {0x05, {0x00, 0x00}}}));
}

TEST_F(PbapSessionTest, ListsSearchesAndReadsCardsByHandle) {
    OfferAndConnect();
    const auto listing = session->Listing();
    ASSERT_EQ(listing.code, pbap::codes::Success);
    ASSERT_EQ(listing.value.size(), 4U);
    EXPECT_EQ(listing.value[2], (pbap::ListingEntry{"2.vcf", "Bob Brown"}));

    const auto byName = session->Find(pbap::SearchProperty::Name, "alice");
    ASSERT_EQ(byName.code, pbap::codes::Success);
    ASSERT_EQ(byName.value.size(), 1U);
    EXPECT_EQ(byName.value[0].handle, "1.vcf");
    EXPECT_EQ(byName.value[0].photo, PhoneCard(1).photo);
    const auto search = phone->Requests()[3];
    ASSERT_TRUE(search.appParameters);
    EXPECT_EQ(*search.appParameters, (ObexLib::Headers::UtilityIntermediate::TlvList{
                                         {0x02, {'a', 'l', 'i', 'c', 'e'}}, {0x03, {0x00}}}));

    const auto byNumber = session->Find(pbap::SearchProperty::Number, "+15550102");
    ASSERT_EQ(byNumber.code, pbap::codes::Success);
    ASSERT_EQ(byNumber.value.size(), 1U);
    EXPECT_EQ(byNumber.value[0].formattedName, "Bob Brown");

    const auto entry = session->Entry("3.vcf");
    ASSERT_EQ(entry.code, pbap::codes::Success);
    ASSERT_TRUE(entry.value);
    EXPECT_EQ(entry.value->organization, PhoneCard(3).organization);

    const auto unknown = session->Entry("99.vcf");
    EXPECT_EQ(unknown.code, pbap::codes::CommunicationError);
    EXPECT_FALSE(unknown.value);
    EXPECT_EQ(session->Find(pbap::SearchProperty::Name, "nobody").value.size(), 0U);
}

TEST_F(PbapSessionTest, HistoriesCarryTheirCallTypesAndTheNewMissedCount) {
    OfferAndConnect();
    const auto missed = session->PullHistory(pbap::History::Missed);
    ASSERT_EQ(missed.code, pbap::codes::Success);
    EXPECT_EQ(missed.value.newMissedCalls, store.newMissedCalls);
    ASSERT_EQ(missed.value.records.size(), 2U);
    EXPECT_EQ(missed.value.records[0].type, pbap::CallType::Missed);
    EXPECT_EQ(missed.value.records[0].timestamp, "20240115T130509");
    EXPECT_EQ(missed.value.records[0].name, "Alice Anderson");
    EXPECT_EQ(missed.value.records[0].number, "+15550101");
    EXPECT_EQ(phone->Requests().back().name, std::optional<std::string>("telecom/mch.vcf"));

    const auto combined = session->PullHistory(pbap::History::Combined);
    ASSERT_EQ(combined.code, pbap::codes::Success);
    std::vector<pbap::CallType> types;
    for (const auto& record : combined.value.records) types.push_back(record.type);
    // Newest first.
    EXPECT_EQ(types, (std::vector<pbap::CallType>{pbap::CallType::Dialed, pbap::CallType::Missed,
                                                  pbap::CallType::Missed, pbap::CallType::Received}));
    EXPECT_EQ(phone->Requests().back().name, std::optional<std::string>("telecom/cch.vcf"));
}

TEST_F(PbapSessionTest, PingAsksForTheSizeOnly) {
    OfferAndConnect();
    EXPECT_EQ(session->Ping(), pbap::codes::Success);
    const auto ping = phone->Requests().back();
    ASSERT_TRUE(ping.appParameters);
    EXPECT_EQ(*ping.appParameters,
              (ObexLib::Headers::UtilityIntermediate::TlvList{{0x04, {0x00, 0x00}}}));
    phone->HoldReplies();
    EXPECT_EQ(session->Ping(50), pbap::codes::CommunicationError);
    phone->ReleaseReplies();
}

TEST_F(PbapSessionTest, ACardThatDoesNotParseIsSkippedAndLogged) {
    OfferAndConnect();
    phone->SetRawBody(pbap::BuildCard(PhoneCard(1)) +
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut\r\nPHOTO;ENCODING=b:!!\r\nEND:VCARD\r\n" +
                      pbap::BuildCard(PhoneCard(2)));
    const auto pulled = session->PullPhonebook();
    ASSERT_EQ(pulled.code, pbap::codes::Success);
    ASSERT_EQ(pulled.value.cards.size(), 2U);
    EXPECT_EQ(pulled.value.cards[1].formattedName, "Bob Brown");
    EXPECT_EQ(pulled.value.cards[1].handle, "2.vcf");
    const auto lines = raised.Lines();
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_NE(lines[0].find("card 1"), std::string::npos);
}

TEST_F(PbapSessionTest, ALinkDroppedMidRequestAnswersAbortedOnce) {
    OfferAndConnect();
    phone->HoldReplies();
    auto pending = std::async(std::launch::async, [&] { return session->PullPhonebook(); });
    ASSERT_TRUE(phone->WaitForRequests(3, kDeadline));
    phone->DropLink();
    phone->ReleaseReplies();
    ASSERT_EQ(pending.wait_for(kDeadline), std::future_status::ready);
    EXPECT_EQ(pending.get().code, pbap::codes::ConnectionAborted);
    EXPECT_EQ(raised.WaitForLinkLost(), 1);
    EXPECT_FALSE(session->IsConnected());
}

}  // namespace
}  // namespace ObexWrapper::Testing
