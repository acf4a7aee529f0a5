// The phonebook web object's use of the session, in its order, against the simulated phone's
// phonebook-access server over the app's own OBEX client: the answers on the UI thread, the
// phone's cards as contacts, lookups, the missed history, ping, the prefetched headers,
// cancellation and a dropped link.

#include <gtest/gtest.h>

#include <future>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "CallbackTestSupport.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "CoreSwigUwp/obex/PhoneBook.h"
#include "ObexAsyncSupport.h"
#include "ObexLib/Testing/PhonePbapService.h"
#include "ObexLib/Testing/SimPbapPhone.h"
#include "ObexWrapper/CoreObexHost.h"
#include "ObexWrapper/Testing/FixedClassFactory.h"

namespace Brindlewave::Swig::testing {
namespace {

namespace pbap = plat::corepwa::pbap;
using obex::PhoneBook;
using ObexLib::Testing::Await;
using ObexLib::Testing::PhonePbapService;

constexpr std::uint64_t kPhoneAddress = 0xA4C3F0556677ULL;

pbap::Card CardOf(std::string name, std::vector<pbap::Telephone> telephones, std::string org = {},
                  std::vector<std::uint8_t> photo = {}) {
    pbap::Card card;
    card.version = "3.0";
    card.formattedName = std::move(name);
    card.telephones = std::move(telephones);
    card.organization = std::move(org);
    card.photo = std::move(photo);
    if (!card.photo.empty()) card.photoType = "JPEG";
    return card;
}

ObexLib::Testing::PhonePbapStore SampleStore() {
    std::vector<std::uint8_t> photo(10 * 1024);
    for (std::size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<std::uint8_t>(i * 7);
    photo[0] = 0xFF;
    photo[1] = 0xD8;
    ObexLib::Testing::PhonePbapStore store;
    store.phonebook = {
        CardOf("Me", {{"+447700900000", {"CELL"}, false}}),
        CardOf("Ada Lovelace", {{"+447700900123", {"CELL"}, true}, {"0161 496 0000", {"HOME"}, false}},
               "Analytical Engines", photo),
        CardOf("\xE5\xBC\xA0\xE4\xBC\x9F", {{"+8610123", {"WORK"}, false}}),
    };
    auto call = CardOf("Ada Lovelace", {{"+447700900123", {"CELL"}, false}});
    call.callKind = "MISSED";
    call.callDateTime = "20240115T130509";
    store.missed = {call};
    store.newMissedCalls = 3;
    store.versionCounter = 0x1'0000'0007ULL;
    return store;
}

template <class T>
struct OnUi {
    T value{};
    bool onUiThread = false;
};

class PhoneBookSession : public BridgeTest {
protected:
    void SetUp() override {
        obex::ObexPINVOKE::EnsureRegistered();
        BridgeTest::SetUp();
        Threading::MainThreadDispatcher::SetDispatcher(ui);
        ObexWrapper::RegisterCoreObexHost(
            std::make_shared<ObexWrapper::Testing::FixedClassFactory>(
                std::make_shared<Brindlewave::Bluetooth::BtDeviceFactory>(), simPhone.rfcomm),
            nullptr);
        // The phonebook web object's creation.
        book = std::make_shared<PhoneBook>();
        book->setIos(true);
        book->setPrefetchHeadersEnabled(false);
        (void)book->onDisconnected()->connect([this](std::shared_ptr<common::error_code> ec) {
            disconnected.Add({ec->value(), Ui()});
        });
    }
    void TearDown() override {
        pbapPhone->ReleaseReplies();
        if (book) {
            (void)Wait<std::int32_t>([&](auto done) { book->disconnect(Code(done)); });
            core::FlushPhoneBookSession(book->CPtr());
            book->Dispose();
            book.reset();
        }
        pbapPhone->Stop();
        plat::corepwa::host::RegisterObexHost({});
        core::RunOnCoreThread([] {});
        ui->WaitForIdle().Wait();
        Threading::MainThreadDispatcher::SetDispatcher(nullptr);
        (void)obex::ObexPINVOKE::SWIGPendingException::Retrieve();
        BridgeTest::TearDown();
    }

    static bool Ui() { return Threading::MainThreadDispatcher::Dispatcher()->HasThreadAccess(); }

    template <class T, class Start>
    OnUi<T> Wait(Start start) {
        auto promise = std::make_shared<std::promise<OnUi<T>>>();
        auto future = promise->get_future();
        start([promise](T value) { promise->set_value({std::move(value), Ui()}); });
        if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the answer did not come";
            return {};
        }
        return future.get();
    }
    template <class Set>
    static PhoneBook::Completion Code(Set set) {
        return [set](std::shared_ptr<common::error_code> ec) { set(ec->value()); };
    }
    // "code|name;numbers;photo bytes|..." of a contact list.
    template <class Set>
    static PhoneBook::ContactsCompletion Contacts(Set set) {
        return [set](std::shared_ptr<contacts_model::ContactVector> contacts,
                     std::shared_ptr<common::error_code> ec) {
            std::string got = std::to_string(ec->value());
            for (const auto& contact : *contacts) got += "|" + Describe(*contact);
            set(got);
        };
    }
    static std::string Describe(const contacts_model::Contact& contact) {
        std::string numbers;
        const auto view = contact.numbers();
        for (const auto& [key, value] : *view) {
            numbers += key.value_or("") + "=" + value.value_or("") + ",";
        }
        const auto photo = contact.imageData();
        return contact.handle().value_or("") + " " + contact.name().value_or("") + ";" + numbers +
               ";" + std::to_string(photo->Count()) + ";" + std::to_string(contact.version());
    }
    std::int32_t Connect() {
        common::CMacAddress address(kPhoneAddress);
        const auto peer = std::make_shared<bluetooth::BluetoothPeer>(&address);
        const auto answer = Wait<std::int32_t>([&](auto done) { book->connect(peer, Code(done)); });
        EXPECT_TRUE(answer.onUiThread);
        return answer.value;
    }

    std::shared_ptr<Threading::DedicatedDispatcher> ui =
        std::make_shared<Threading::DedicatedDispatcher>("UI");
    ObexLib::Testing::SimPbapPhone simPhone{kPhoneAddress, SampleStore()};
    std::shared_ptr<PhonePbapService>& pbapPhone = simPhone.pbap;
    std::shared_ptr<PhoneBook> book;
    Arrivals<OnUi<std::int32_t>> disconnected;
};

TEST_F(PhoneBookSession, ConnectAnswersByTheOutcome) {
    EXPECT_EQ(Connect(), 20002);  // no phonebook service yet
    Await(pbapPhone->Offer());
    pbapPhone->RefuseConnect(true);
    EXPECT_EQ(Connect(), 20006);
    pbapPhone->RefuseConnect(false);
    EXPECT_EQ(Connect(), 0);
    EXPECT_EQ(Connect(), 20001);
}

TEST_F(PhoneBookSession, TheWebObjectsRequestsGetThePhonesPhonebook) {
    Await(pbapPhone->Offer());
    ASSERT_EQ(Connect(), 0);
    const auto all = Wait<std::string>([&](auto done) { book->getContacts(Contacts(done)); });
    EXPECT_TRUE(all.onUiThread);
    EXPECT_EQ(all.value,
              "0|0.vcf Me;CELL=+447700900000,;0;7"
              "|1.vcf Ada Lovelace;CELL=+447700900123,HOME=0161 496 0000,;10240;7"
              "|2.vcf \xE5\xBC\xA0\xE4\xBC\x9F;WORK=+8610123,;0;7");

    const auto ada = Wait<std::string>([&](auto done) {
        book->getContactByHandle(Text("1.vcf"), false, true,
                                 [done](std::shared_ptr<contacts_model::Contact> contact,
                                        std::shared_ptr<common::error_code> ec) {
                                     std::string got = std::to_string(ec->value());
                                     if (contact) {
                                         std::vector<std::uint8_t> bytes(static_cast<std::size_t>(contact->imageData()->Count()));
                                         contact->imageData()->CopyTo(bytes);
                                         got += " " + contact->mainNumber().value_or("") + " " +
                                                contact->org().value_or("") + " " +
                                                contact->imageType().value_or("") + " " +
                                                std::to_string(bytes == SampleStore().phonebook[1].photo);
                                     }
                                     done(got);
                                 });
    });
    EXPECT_EQ(ada.value, "0 +447700900123 Analytical Engines JPEG 1") << "the photo's bytes are the phone's";

    const auto unknown = Wait<std::string>([&](auto done) {
        book->getContactByHandle(Text("42.vcf"), false, true,
                                 [done](std::shared_ptr<contacts_model::Contact> contact,
                                        std::shared_ptr<common::error_code> ec) {
                                     done(std::to_string(ec->value() != 0) + (contact ? " contact" : " none"));
                                 });
    });
    EXPECT_EQ(unknown.value, "1 none");

    const auto headers = Wait<std::string>([&](auto done) {
        book->getHeaders([done](std::shared_ptr<contacts_model::ContactEntryVector> entries,
                                std::shared_ptr<common::error_code> ec) {
            std::string got = std::to_string(ec->value());
            for (const auto& entry : *entries) got += " " + entry->handle().value_or("");
            done(got);
        });
    });
    EXPECT_EQ(headers.value, "0 0.vcf 1.vcf 2.vcf");
    const auto byName = Wait<std::string>([&](auto done) {
        book->getContactByName(Text("Ada"), false, true, Contacts(done));
    });
    EXPECT_EQ(byName.value.substr(0, 16), "0|1.vcf Ada Love");
    const auto byNumber = Wait<std::string>([&](auto done) {
        book->getContactByNumber(Text("+8610123"), true, false, Contacts(done));
    });
    EXPECT_EQ(byNumber.value.substr(0, 8), "0|2.vcf ");

    const auto missed = Wait<std::string>([&](auto done) {
        book->getMissedCallHistory([done](std::shared_ptr<contacts_model::CallHistoryRecordVector> calls,
                                          std::int32_t count, std::shared_ptr<common::error_code> ec) {
            std::string got = std::to_string(ec->value()) + " " + std::to_string(count);
            for (const auto& call : *calls) {
                got += " " + call->name().value_or("") + " " +
                       std::to_string(static_cast<int>(call->type())) + " " +
                       std::to_string(call->TimeOfCall().has_value());
            }
            done(got);
        });
    });
    EXPECT_EQ(missed.value, "0 3 Ada Lovelace 1 1");
    EXPECT_EQ(Wait<std::int32_t>([&](auto done) { book->ping(Code(done)); }).value, 0);
}

TEST_F(PhoneBookSession, PrefetchedHeadersMakeNoNewRequest) {
    Await(pbapPhone->Offer());
    book->setPrefetchHeadersEnabled(true);
    ASSERT_EQ(Connect(), 0);
    core::FlushPhoneBookSession(book->CPtr());
    const auto asked = pbapPhone->Requests().size();
    const auto count = Wait<std::int32_t>([&](auto done) {
        book->getHeaders([done](std::shared_ptr<contacts_model::ContactEntryVector> entries,
                                std::shared_ptr<common::error_code>) { done(entries->Count()); });
    });
    EXPECT_EQ(count.value, 3);
    EXPECT_EQ(pbapPhone->Requests().size(), asked);
}

TEST_F(PhoneBookSession, CancelAnswersQueuedCancelableRequestsAndStillTheOthers) {
    Await(pbapPhone->Offer());
    ASSERT_EQ(Connect(), 0);
    core::FlushPhoneBookSession(book->CPtr());
    const auto before = pbapPhone->Requests().size();
    pbapPhone->HoldReplies();
    // Shared with the completions: the last one may still be leaving Add when the test ends.
    const auto answers = std::make_shared<Arrivals<std::string>>();
    const auto lookup = [&](const char* tag, const char* handle, bool cancelable) {
        book->getContactByHandle(Text(handle), false, cancelable,
                                 [answers, tag](std::shared_ptr<contacts_model::Contact>,
                                                 std::shared_ptr<common::error_code> ec) {
                                     answers->Add(std::string(tag) + " " + std::to_string(ec->value()));
                                 });
    };
    lookup("in-flight", "0.vcf", true);
    ASSERT_TRUE(pbapPhone->WaitForRequests(before + 1, std::chrono::seconds(20)));
    lookup("queued", "1.vcf", true);
    lookup("kept", "2.vcf", false);
    book->cancelPendingActions();
    ASSERT_TRUE(answers->WaitFor(1));
    EXPECT_EQ(answers->Values().front(), "queued 20005");
    pbapPhone->ReleaseReplies();
    ASSERT_TRUE(answers->WaitFor(3));
    EXPECT_EQ(answers->Values(), (std::vector<std::string>{"queued 20005", "in-flight 20005", "kept 0"}));
}

TEST_F(PhoneBookSession, ADroppedLinkRaisesOnDisconnected) {
    Await(pbapPhone->Offer());
    ASSERT_EQ(Connect(), 0);
    pbapPhone->DropLink();
    // The session hears of the loss at its next exchange with the phone at the latest.
    (void)Wait<std::int32_t>([&](auto done) { book->ping(Code(done)); });
    ASSERT_TRUE(disconnected.WaitFor(1, std::chrono::seconds(20)));
    EXPECT_EQ(disconnected.Values().front().value, 20005);
    EXPECT_TRUE(disconnected.Values().front().onUiThread);
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
