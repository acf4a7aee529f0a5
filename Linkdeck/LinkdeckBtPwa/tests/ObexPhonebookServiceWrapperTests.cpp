// The phonebook object over the stand-in core's phonebook session and a simulated phone
// serving the phonebook fixture: connect outcomes and unusable ids, contacts and lookups as
// the phone holds them, the core's failures, link losses before and after Dispose, and late
// answers after release.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckBtPwa/WebObjects/Obex/ObexPhonebookServiceWrapper.h"
#include "ObexLib/Testing/PhonePbapService.h"
#include "ObexLib/Testing/SimPbapPhone.h"
#include "PhonebookFixture.h"
#include "ObexTestRig.h"
#include "PairingTestSupport.h"

namespace LinkdeckBtPwa::Testing {
namespace {

using common::ProfileConnState;
namespace core = plat::corepwa::testing;

class PhonebookServiceTest : public ObexWebRig {
protected:
    PhonebookServiceTest() : ObexWebRig("PhonebookRig") {
        HostOver(simPhone.rfcomm);
        EXPECT_TRUE(simPhone.pbap->Offer().WaitFor(kDeadline));
        book = Obex::ObexPhonebookServiceWrapper::Create(clock);
        (void)book->ConnectionStateChanged().Add(
            [this](ProfileConnState state) { Add("state " + std::to_string(static_cast<int>(state))); });
    }
    ~PhonebookServiceTest() override {
        simPhone.pbap->ReleaseReplies();
        if (book) {
            (void)Finish(book->Disconnect());
            Settle();
            book.reset();
        }
        simPhone.pbap->Stop();
        EndHost();
    }

    [[nodiscard]] plat::Task<std::int32_t> StartConnect(const std::string& id) override { return book->Connect(id); }
    [[nodiscard]] std::string PhoneId() const override { return kPbapPhoneId; }
    void FlushSession() override { core::FlushPhoneBookSession(book->ServiceHandle()); }

    // The message a task failed with; "" when it did not fail.
    template <typename T>
    std::string FailureOf(const plat::Task<T>& task) {
        EXPECT_TRUE(task.WaitFor(kDeadline));
        try {
            (void)task.Get();
        } catch (const plat::Exception& e) {
            EXPECT_EQ(e.HResult(), plat::Exception().HResult());
            return e.Message();
        }
        return "";
    }

    const ObexLib::Testing::PhonePbapStore store = FixturePhonebook();
    ObexLib::Testing::SimPbapPhone simPhone{kPbapPhoneAddress, store};
    std::shared_ptr<Obex::ObexPhonebookServiceWrapper> book;
};

TEST_F(PhonebookServiceTest, ConnectAnswersZeroAndTheOutcomeArrivesOnTheCapturedContext) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    EXPECT_EQ(ConnectFromScript(), 0);
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(ConnectFromScript(), 0);  // the core: already connected
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(Finish(OnScript([&] { return book->Disconnect(); })), 0);
    simPhone.pbap->RefuseConnect(true);
    EXPECT_EQ(ConnectFromScript(), 0);
    ASSERT_TRUE(WaitForEvents(3));
    Settle();
    EXPECT_EQ(events.Values(), (std::vector<std::string>{"state 1", "state 1", "state 2"}));
    EXPECT_EQ(offScript.load(), 0);
    EXPECT_EQ(Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, "done, error="), 3U);
}

TEST_F(PhonebookServiceTest, AnUnusableIdNeverReachesTheCoreAndReportsDisconnectedAfterFiveSeconds) {
    ExpectUnusableIdsReportedLate("PhoneBook_connect");
}

TEST_F(PhonebookServiceTest, ContactsAndLookupsConvertThePhonesCards) {
    ConnectAndWait();
    const auto contacts = Finish(OnScript([&] { return book->getContacts(); }));
    ASSERT_EQ(contacts.size(), store.phonebook.size());
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(contacts[i]->name(), store.phonebook[i].formattedName);
        ASSERT_TRUE(contacts[i]->numbers().has_value());
        if (store.phonebook[i].photo.empty()) {
            EXPECT_FALSE(contacts[i]->imageData().has_value());
        } else {
            EXPECT_EQ(contacts[i]->imageData(), store.phonebook[i].photo);
        }
    }

    EXPECT_EQ(contacts[0]->numbers()->Find("CELL"), "+15550100");
    EXPECT_EQ(contacts[1]->numbers()->Find("WORK"), "+15550111");
    EXPECT_EQ(contacts[2]->numbers()->Entries(), (std::vector<Obex::model::TextMap::Entry>{{"HOME", "+15550102"}}));

    const auto headers = Finish(OnScript([&] { return book->getHeaders(); }));
    ASSERT_EQ(headers.size(), store.phonebook.size());
    EXPECT_EQ(headers[1]->handle(), "1.vcf");
    EXPECT_EQ(headers[1]->name(), contacts[1]->name());

    const auto byHandle = Finish(OnScript([&] { return book->getContactByHandle("1.vcf", false, true); }));
    EXPECT_EQ(byHandle->name(), store.phonebook[1].formattedName);
    const auto byNumber = Finish(OnScript([&] { return book->getContactByNumber("+15550102", true, false); }));
    ASSERT_EQ(byNumber.size(), 1U);
    EXPECT_EQ(byNumber[0]->name(), "Bob Brown");
    EXPECT_EQ(Finish(OnScript([&] { return book->ping(); })), 0);
}

TEST_F(PhonebookServiceTest, TheCoresFailuresRejectListsButNotPingOrDisconnect) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    EXPECT_EQ(FailureOf(OnScript([&] { return book->getContacts(); })), "error :20004");
    EXPECT_EQ(Brindlewave::Bluetooth::Pairing::Testing::CountLogged(log, "done"), 0U);
    EXPECT_EQ(Finish(OnScript([&] { return book->ping(); })), 20004);
    ConnectAndWait();
    EXPECT_EQ(FailureOf(OnScript([&] { return book->getContactByHandle("42.vcf", false, true); })),
              "error :20008");
    EXPECT_EQ(Finish(OnScript([&] { return book->ForceDisconnect(); })), 0);
    EXPECT_EQ(FailureOf(OnScript([&] { return book->getHeaders(); })), "error :20004");
}

TEST_F(PhonebookServiceTest, ALinkLossDisconnectsTheSessionBeforeReportingDisconnected) {
    ConnectAndWait();
    ExpectLinkLossDisconnectsFirst(*book, "PhoneBook_disconnect", [this] { simPhone.pbap->DropLink(); });
}

TEST_F(PhonebookServiceTest, AfterDisposeALinkLossRaisesAndCallsNothing) {
    ConnectAndWait();
    book->Dispose();
    const auto disconnectsBefore = core::CallCount("PhoneBook_disconnect");
    simPhone.pbap->DropLink();
    // The session notices the loss when its next exchange fails at the latest.
    EXPECT_NE(FailureOf(OnScript([&] { return book->getHeaders(); })), "");
    Settle();
    EXPECT_EQ(Finish(OnScript([&] { return book->ping(); })), 20004) << "the session saw the loss";
    EXPECT_EQ(core::CallCount("PhoneBook_disconnect"), disconnectsBefore);
    EXPECT_EQ(events.Values(), std::vector<std::string>{"state 1"});
    // Every member still works.
    EXPECT_EQ(ConnectFromScript(), 0);
    ASSERT_TRUE(WaitForEvents(2));
}

TEST_F(PhonebookServiceTest, AReleasedWrapperTakesNoLateConnectAnswer) {
    // A connect answer queued behind a held UI loop.
    std::promise<void> releaseUi;
    ui->Post([held = releaseUi.get_future().share()] { held.wait(); });
    EXPECT_EQ(Finish(OnScript([&] { return book->Connect(kPbapPhoneId); })), 0);
    core::FlushPhoneBookSession(book->ServiceHandle());
    const std::weak_ptr<Obex::ObexPhonebookServiceWrapper> released = book;
    book.reset();
    EXPECT_TRUE(released.expired());
    releaseUi.set_value();
    DrainUi();
    DrainScript();
    EXPECT_TRUE(events.Values().empty());
}

}  // namespace
}  // namespace LinkdeckBtPwa::Testing
