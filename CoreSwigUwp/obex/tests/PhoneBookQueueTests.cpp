// The phonebook session's own behaviour over a fake phonebook-access client: the three
// shares of PhoneBook, the answers of each request in its family on the UI thread, the
// prefetched headers, the request queue (priority, cancelPendingActions) and a dropped link.

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "CallbackTestSupport.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "CoreSwigUwp/obex/ObexTime.h"
#include "CoreSwigUwp/obex/PhoneBookReconnectable.h"
#include "corepwa/phonebook_client.h"

namespace Brindlewave::Swig::testing {
namespace {

namespace pb = ::corepwa::phonebook;
using obex::PhoneBook;

// The phone the fake client talks to: its records, what it was asked, a refusal, a gate that
// holds the next exchange until released, and the link's drop.
struct FakePhone {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<pb::ContactRecord> cards;
    std::vector<pb::CallRecord> missed;
    std::int32_t newMissedCalls = 0;
    std::int32_t connectAnswer = 0;
    std::vector<std::string> asked;
    bool holding = false;
    bool held = false;  // an exchange waits at the gate
    std::function<void()> lost;

    void Ask(std::string what) {
        std::unique_lock lock(mutex);
        asked.push_back(std::move(what));
        changed.notify_all();
        if (holding) {
            held = true;
            changed.notify_all();
            changed.wait(lock, [&] { return !holding; });
            held = false;
        }
    }
    void Hold() {
        std::lock_guard lock(mutex);
        holding = true;
    }
    bool WaitHeld() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return held; });
    }
    void Release() {
        {
            std::lock_guard lock(mutex);
            holding = false;
        }
        changed.notify_all();
    }
    // Waits until `what` was asked `times` times.
    bool WaitAsked(const std::string& what, long times) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10),
                                [&] { return std::count(asked.begin(), asked.end(), what) >= times; });
    }
    std::vector<std::string> Asked() {
        std::lock_guard lock(mutex);
        return asked;
    }
};

class FakeClient : public pb::IPhonebookClient {
public:
    explicit FakeClient(std::shared_ptr<FakePhone> phone) : phone_(std::move(phone)) {}
    std::int32_t Connect(std::uint64_t, std::function<void()> lost) override {
        phone_->Ask("connect");
        std::lock_guard lock(phone_->mutex);
        phone_->lost = std::move(lost);
        return phone_->connectAnswer;
    }
    void Disconnect() override { phone_->Ask("disconnect"); }
    pb::Result<std::vector<pb::ContactRecord>> PullPhonebook() override {
        phone_->Ask("phonebook");
        return {0, phone_->cards};
    }
    pb::Result<std::vector<pb::EntryRecord>> PullListing(
        std::optional<std::pair<pb::SearchBy, std::string>> search) override {
        phone_->Ask(search ? "listing " + search->second : "listing");
        std::vector<pb::EntryRecord> entries;
        for (const auto& card : phone_->cards) {
            const bool numberMatches = std::any_of(card.numbers.begin(), card.numbers.end(),
                                                   [&](const auto& n) { return search && n.second == search->second; });
            if (!search || (search->first == pb::SearchBy::Name ? card.name == search->second : numberMatches)) {
                entries.push_back({card.handle, card.name, card.version});
            }
        }
        return {0, entries};
    }
    pb::Result<pb::ContactRecord> PullEntry(const std::string& handle) override {
        phone_->Ask("card " + handle);
        for (const auto& card : phone_->cards) {
            if (card.handle == handle) return {0, card};
        }
        return {20008, {}};
    }
    pb::Result<std::pair<std::vector<pb::CallRecord>, std::int32_t>> PullHistory(bool missed) override {
        phone_->Ask(missed ? "missed" : "combined");
        return {0, {phone_->missed, missed ? phone_->newMissedCalls : 0}};
    }
    std::int32_t Ping() override {
        phone_->Ask("ping");
        return 0;
    }

private:
    std::shared_ptr<FakePhone> phone_;
};

std::vector<pb::ContactRecord> SampleCards() {
    pb::ContactRecord owner{"0.vcf", "Me", {{"CELL", "+447700900000"}}, "+447700900000", "", {}, "", "", 1};
    pb::ContactRecord ada{"1.vcf", "Ada Lovelace", {{"CELL", "+447700900123"}, {"HOME", "0161 496 0000"}},
                          "+447700900123", "Analytical Engines", {0xFF, 0xD8, 0xFF, 0xE0, 0x00}, "JPEG", "", 2};
    pb::ContactRecord zhang{"2.vcf", "\xE5\xBC\xA0\xE4\xBC\x9F", {{"WORK", "+8610123"}}, "+8610123", "", {}, "", "", 3};
    return {owner, ada, zhang};
}

class PhoneBookQueue : public BridgeTest {
protected:
    void SetUp() override {
        obex::ObexPINVOKE::EnsureRegistered();
        BridgeTest::SetUp();
        Threading::MainThreadDispatcher::SetDispatcher(ui);
        phone->cards = SampleCards();
        phone->missed = {{"Ada Lovelace", {{"CELL", "+447700900123"}}, 1, 2024, 1, 15, 13, 5, 9}};
        phone->newMissedCalls = 4;
        pb::RegisterPhonebookClientFactory([p = phone] { return std::make_unique<FakeClient>(p); });
        // The phonebook web object's creation.
        book = std::make_shared<PhoneBook>();
        book->setIos(true);
        book->setPrefetchHeadersEnabled(false);
        (void)book->onDisconnected()->connect(
            [this](std::shared_ptr<common::error_code> ec) { disconnected.Add(ec->value()); });
    }
    void TearDown() override {
        phone->Release();
        if (book) {
            Wait<std::int32_t>([&](auto done) { book->disconnect(Code(done)); });
            core::FlushPhoneBookSession(book->CPtr());
            book->Dispose();
            book.reset();
        }
        pb::RegisterPhonebookClientFactory({});
        core::RunOnCoreThread([] {});
        ui->WaitForIdle().Wait();
        Threading::MainThreadDispatcher::SetDispatcher(nullptr);
        (void)obex::ObexPINVOKE::SWIGPendingException::Retrieve();
        BridgeTest::TearDown();
    }

    static bool OnUi() { return Threading::MainThreadDispatcher::Dispatcher()->HasThreadAccess(); }

    // Starts a request with `start(set)` and waits for the value its completion sets.
    template <class T, class Start>
    T Wait(Start start) {
        auto promise = std::make_shared<std::promise<T>>();
        auto future = promise->get_future();
        start([promise](T value) { promise->set_value(std::move(value)); });
        if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the answer did not come";
            return T{};
        }
        return future.get();
    }
    template <class Set>
    static PhoneBook::Completion Code(Set set) {
        return [set](std::shared_ptr<common::error_code> ec) {
            EXPECT_TRUE(OnUi());
            set(ec->value());
        };
    }
    // "code name name ..." of a contact list.
    template <class Set>
    static PhoneBook::ContactsCompletion Names(Set set) {
        return [set](std::shared_ptr<contacts_model::ContactVector> contacts,
                     std::shared_ptr<common::error_code> ec) {
            EXPECT_TRUE(OnUi());
            std::string got = std::to_string(ec->value());
            for (const auto& contact : *contacts) got += " " + contact->name().value_or("<none>");
            set(got);
        };
    }
    std::int32_t Connect() {
        common::CMacAddress address(0xA4C3F0778899ULL);
        const auto peer = std::make_shared<bluetooth::BluetoothPeer>(&address);
        return Wait<std::int32_t>([&](auto done) { book->connect(peer, Code(done)); });
    }

    std::shared_ptr<Threading::DedicatedDispatcher> ui = std::make_shared<Threading::DedicatedDispatcher>("UI");
    std::shared_ptr<FakePhone> phone = std::make_shared<FakePhone>();
    std::shared_ptr<PhoneBook> book;
    Arrivals<std::int32_t> disconnected;
};

TEST_F(PhoneBookQueue, APhoneBookHoldsThreeSharesEachReleasedOnce) {
    const std::vector<std::string> releases = {"delete_PhoneBook", "delete_IPhoneBook",
                                               "delete_IBluetoothService"};
    PhoneBook other;
    EXPECT_TRUE(other.OwnsNative());
    EXPECT_NE(PhoneBook::getCPtr(&other), obex::IPhoneBook::getCPtr(&other));
    EXPECT_NE(obex::IPhoneBook::getCPtr(&other), other.CPtr());
    core::ScopedCallLog log;
    other.Dispose();
    other.Dispose();
    EXPECT_EQ(log.Take(), releases) << "each share once, its own first";
    EXPECT_EQ(other.CPtr(), nullptr);
}

TEST_F(PhoneBookQueue, ConnectAnswersByTheOutcomeAndRequestsWaitForIt) {
    EXPECT_EQ(Wait<std::string>([&](auto done) { book->getContacts(Names(done)); }), "20004");
    phone->connectAnswer = 20006;
    EXPECT_EQ(Connect(), 20006);
    phone->connectAnswer = 0;
    EXPECT_EQ(Connect(), 0);
    EXPECT_EQ(Connect(), 20001);
}

TEST_F(PhoneBookQueue, EveryRequestAnswersInItsFamilyOnTheUiThread) {
    ASSERT_EQ(Connect(), 0);
    EXPECT_EQ(Wait<std::string>([&](auto done) { book->getContacts(Names(done)); }),
              "0 Me Ada Lovelace \xE5\xBC\xA0\xE4\xBC\x9F");
    const auto ada = Wait<std::string>([&](auto done) {
        book->getContactByHandle(Text("1.vcf"), false, true,
                                 [done](std::shared_ptr<contacts_model::Contact> contact,
                                        std::shared_ptr<common::error_code> ec) {
                                     std::string got = std::to_string(ec->value());
                                     if (contact) {
                                         got += " " + contact->name().value_or("") + " " +
                                                contact->numbers()->get("HOME").value_or("") + " " +
                                                std::to_string(contact->imageData()->Count()) + " " +
                                                contact->org().value_or("");
                                     }
                                     done(got);
                                 });
    });
    EXPECT_EQ(ada, "0 Ada Lovelace 0161 496 0000 5 Analytical Engines");
    const auto unknown = Wait<std::string>([&](auto done) {
        book->getContactByHandle(Text("9.vcf"), false, true,
                                 [done](std::shared_ptr<contacts_model::Contact> contact,
                                        std::shared_ptr<common::error_code> ec) {
                                     done(std::to_string(ec->value()) + (contact ? " contact" : " none"));
                                 });
    });
    EXPECT_EQ(unknown, "20008 none");
    EXPECT_EQ(Wait<std::string>([&](auto done) { book->getContactByName(Text("Ada Lovelace"), false, true, Names(done)); }),
              "0 Ada Lovelace");
    EXPECT_EQ(Wait<std::string>([&](auto done) { book->getContactByNumber(Text("+8610123"), false, true, Names(done)); }),
              "0 \xE5\xBC\xA0\xE4\xBC\x9F");
    const auto headers = Wait<std::string>([&](auto done) {
        book->getHeaders([done](std::shared_ptr<contacts_model::ContactEntryVector> entries,
                                std::shared_ptr<common::error_code> ec) {
            std::string got = std::to_string(ec->value());
            for (const auto& entry : *entries) got += " " + entry->handle().value_or("");
            done(got);
        });
    });
    EXPECT_EQ(headers, "0 0.vcf 1.vcf 2.vcf");
    const auto missed = Wait<std::string>([&](auto done) {
        book->getMissedCallHistory([done](std::shared_ptr<contacts_model::CallHistoryRecordVector> calls,
                                          std::int32_t count, std::shared_ptr<common::error_code> ec) {
            EXPECT_TRUE(OnUi());
            const auto call = calls->get(0);
            done(std::to_string(ec->value()) + " " + std::to_string(count) + " " +
                 std::to_string(static_cast<int>(call->type())) + " " +
                 std::to_string(call->TimeOfCall().has_value()));
        });
    });
    EXPECT_EQ(missed, "0 4 1 1");
    EXPECT_EQ(Wait<std::int32_t>([&](auto done) { book->ping(Code(done)); }), 0);
}

TEST_F(PhoneBookQueue, PrefetchedHeadersAreAnsweredWithoutAskingThePhone) {
    book->setPrefetchHeadersEnabled(true);
    ASSERT_EQ(Connect(), 0);
    core::FlushPhoneBookSession(book->CPtr());
    const auto asked = phone->Asked().size();
    const auto count = Wait<std::int32_t>([&](auto done) {
        book->getHeaders([done](std::shared_ptr<contacts_model::ContactEntryVector> entries,
                                std::shared_ptr<common::error_code>) { done(entries->Count()); });
    });
    EXPECT_EQ(count, 3);
    EXPECT_EQ(phone->Asked().size(), asked) << "no new listing";
    const auto all = phone->Asked();
    EXPECT_EQ(std::count(all.begin(), all.end(), "listing"), 1);
}

TEST_F(PhoneBookQueue, CancelAnswersQueuedCancelableRequestsAtOnceAndStillAnswersTheOthers) {
    ASSERT_EQ(Connect(), 0);
    phone->Hold();
    // Shared with the completions: the last one may still be leaving Add when the test ends.
    const auto answers = std::make_shared<Arrivals<std::string>>();
    const auto lookup = [&](const char* tag, const char* handle, bool priority, bool cancelable) {
        book->getContactByHandle(Text(handle), priority, cancelable,
                                 [answers, tag](std::shared_ptr<contacts_model::Contact>,
                                                 std::shared_ptr<common::error_code> ec) {
                                     answers->Add(std::string(tag) + " " + std::to_string(ec->value()));
                                 });
    };
    lookup("in-flight", "0.vcf", false, true);
    ASSERT_TRUE(phone->WaitHeld());
    lookup("queued", "1.vcf", false, true);
    lookup("kept", "2.vcf", false, false);
    lookup("first", "1.vcf", true, false);
    book->cancelPendingActions();
    ASSERT_TRUE(answers->WaitFor(1));
    EXPECT_EQ(answers->Values().front(), "queued 20005") << "before the exchange in flight ends";
    phone->Release();
    ASSERT_TRUE(answers->WaitFor(4));
    EXPECT_EQ(answers->Values(),
              (std::vector<std::string>{"queued 20005", "in-flight 20005", "first 0", "kept 0"}));
    const auto asked = phone->Asked();
    EXPECT_EQ(std::vector<std::string>(asked.end() - 3, asked.end()),
              (std::vector<std::string>{"card 0.vcf", "card 1.vcf", "card 2.vcf"}))
        << "the priority request ran before the one queued earlier";
}

TEST_F(PhoneBookQueue, ADroppedLinkRaisesOnDisconnected) {
    ASSERT_EQ(Connect(), 0);
    std::function<void()> drop;
    {
        std::lock_guard lock(phone->mutex);
        drop = phone->lost;
    }
    ASSERT_TRUE(drop);
    drop();
    ASSERT_TRUE(disconnected.WaitFor(1));
    EXPECT_EQ(disconnected.Values(), (std::vector<std::int32_t>{20005}));
    EXPECT_EQ(Wait<std::int32_t>([&](auto done) { book->ping(Code(done)); }), 20004);
}

TEST_F(PhoneBookQueue, AReconnectableSessionRetriesAfterEachIntervalThenStops) {
    core::UseManualCoreClock(true);
    common::UintVector intervals;
    intervals.Add(100);
    intervals.Add(200);
    auto reconnectable = std::make_shared<obex::PhoneBookReconnectable>(&intervals);
    Arrivals<std::int32_t> lost;
    (void)reconnectable->onDisconnected()->connect(
        [&](std::shared_ptr<common::error_code> ec) { lost.Add(ec->value()); });
    common::CMacAddress address(0xA4C3F0778899ULL);
    const auto peer = std::make_shared<bluetooth::BluetoothPeer>(&address);
    const auto connect = [&] {
        return Wait<std::int32_t>([&](auto done) { reconnectable->connect(peer, Code(done)); });
    };
    ASSERT_EQ(connect(), 0);
    std::function<void()> drop;
    {
        std::lock_guard lock(phone->mutex);
        drop = phone->lost;
        phone->connectAnswer = 20002;
    }
    drop();
    ASSERT_TRUE(lost.WaitFor(1));
    core::AdvanceCoreClock(std::chrono::milliseconds(100));
    EXPECT_TRUE(phone->WaitAsked("connect", 2));
    core::AdvanceCoreClock(std::chrono::milliseconds(200));
    EXPECT_TRUE(phone->WaitAsked("connect", 3));
    core::FlushPhoneBookSession(reconnectable->CPtr());
    core::AdvanceCoreClock(std::chrono::minutes(1));
    core::FlushPhoneBookSession(reconnectable->CPtr());
    {
        std::lock_guard lock(phone->mutex);
        phone->connectAnswer = 0;
    }
    reconnectable->retryConnect();
    core::FlushPhoneBookSession(reconnectable->CPtr());
    const auto asked = phone->Asked();
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "connect"), 4) << "two retries, then retryConnect";
    EXPECT_EQ(Wait<std::int32_t>([&](auto done) { reconnectable->ping(Code(done)); }), 0);
    EXPECT_EQ(Wait<std::int32_t>([&](auto done) { reconnectable->disconnect(Code(done)); }), 0);
    core::FlushPhoneBookSession(reconnectable->CPtr());
    reconnectable->Dispose();
    core::UseManualCoreClock(false);
}

class CountingPhoneBook : public PhoneBook {
public:
    void getContacts(ContactsCompletion callback) override {
        ++calls;
        PhoneBook::getContacts(std::move(callback));
    }
    std::atomic<int> calls{0};
};

TEST_F(PhoneBookQueue, ASubclassOverrideIsReachedByProgramCallsOnly) {
    auto counting = std::make_shared<CountingPhoneBook>();
    const auto answer = Wait<std::string>([&](auto done) { counting->getContacts(Names(done)); });
    EXPECT_EQ(answer, "20004");
    EXPECT_EQ(counting->calls.load(), 1) << "the program's own call; the core never calls it";
    core::FlushPhoneBookSession(counting->CPtr());
}

TEST(ObexTimeStatics, CleanInternAndNow) {
    obex::ObexPINVOKE::EnsureRegistered();
    const struct {
        const char* text;
        const char* clean;
    } cases[] = {
        {"2024-01-15T13:05:09", "20240115T130509"},
        {"20240115T130509Z", "20240115T130509"},
        {"2024-01-15T13:05:09+01:00", "20240115T130509"},
        {"20240115T130509-0500", "20240115T130509"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(obex::ObexTime::cleanupObexTimeString(Text(c.text)), Text(c.clean)) << c.text;
    }
    const auto first = obex::ObexTime::obexTimeToPosixTime(Text("20240115T130509"));
    const auto again = obex::ObexTime::obexTimeToPosixTime(Text("20240115T130509"));
    const auto other = obex::ObexTime::obexTimeToPosixTime(Text("20240116T130509"));
    ASSERT_TRUE(first && again && other);
    EXPECT_EQ(first->CPtr(), again->CPtr()) << "one value per distinct text";
    EXPECT_NE(first->CPtr(), other->CPtr());
    const auto now = obex::ObexTime::getNowDateTime(0);
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->size(), 15U);
    EXPECT_EQ((*now)[8], 'T');
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
