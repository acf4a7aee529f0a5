#include <gtest/gtest.h>

#include <future>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "CallbackTestSupport.h"
#include "CommonUniversal/Threading/DedicatedDispatcher.h"
#include "CoreSwigUwp/obex/SmsReconnectable.h"
#include "ObexAsyncSupport.h"
#include "ObexLib/Testing/PhoneMapService.h"
#include "ObexLib/Testing/SimMapPhone.h"
#include "ObexWrapper/CoreObexHost.h"
#include "ObexWrapper/Testing/FixedClassFactory.h"

namespace Brindlewave::Swig::testing {
namespace {

using obex::Sms;
using ObexLib::Testing::PhoneMapService;
using sms_model::SmsMessage;
using ObexLib::Testing::Await;

constexpr std::uint64_t kPhoneAddress = 0xA4C3F0778899ULL;
const std::string kAlice = "0123456789ABCDEF0123456789ABCDEF";

// What a completion or a signal brought, and whether it ran on the UI thread.
template <class T>
struct OnUi {
    T value;
    bool onUiThread = false;
};

// The web object's session over the core's host roles, with a simulated phone serving its
// sample store, and a UI thread of its own.
class SmsSessionTest : public BridgeTest {
protected:
    void SetUp() override {
        obex::ObexPINVOKE::EnsureRegistered();
        BridgeTest::SetUp();
        Threading::MainThreadDispatcher::SetDispatcher(ui);
        ObexWrapper::RegisterCoreObexHost(
            std::make_shared<ObexWrapper::Testing::FixedClassFactory>(
                std::make_shared<Brindlewave::Bluetooth::BtDeviceFactory>(), simPhone.rfcomm),
            nullptr);
        MakeSession();
    }
    void TearDown() override {
        if (sms) {
            Completed<std::int32_t> done;
            sms->disconnect(done.Code());
            (void)done.Wait();
            // What the session's worker and the core's thread still hand the UI thread.
            core::FlushSmsSession(sms->CPtr());
            sms->Dispose();
            sms.reset();
        }
        phoneMap->Stop();
        plat::corepwa::host::RegisterObexHost({});
        core::RunOnCoreThread([] {});
        ui->WaitForIdle().Wait();
        Threading::MainThreadDispatcher::SetDispatcher(nullptr);
        (void)obex::ObexPINVOKE::SWIGPendingException::Retrieve();
        BridgeTest::TearDown();
    }

    // A value that arrives once, with the thread it came on.
    template <class T>
    class Completed {
    public:
        void Set(T value) {
            promise_.set_value({std::move(value), Threading::MainThreadDispatcher::Dispatcher()->HasThreadAccess()});
        }
        // The value, or a default one and a failure when it did not come in time.
        OnUi<T> Wait() {
            auto future = promise_.get_future();
            if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
                ADD_FAILURE() << "the answer did not come";
                return {};
            }
            return future.get();
        }
        bluetooth::IBluetoothService::Completion Code() {
            return [this](std::shared_ptr<common::error_code> ec) { Set(ec->value()); };
        }

    private:
        std::promise<OnUi<T>> promise_;
    };

    // The web object's creation: the flags, then eight handlers whose connections it drops.
    void MakeSession() {
        sms = std::make_shared<Sms>();
        sms->setIos(true);
        sms->setSmsThroughAppDisabledFlag(true);
        (void)sms->onIncomingMessage()->connect([this](std::shared_ptr<SmsMessage> message) {
            incoming.Add({message ? Describe(message->handle()) + " " + Describe(message->text()) +
                                        " " + Describe(message->senderNumber()) + " " +
                                        Describe(message->incoming())
                                  : "<null>",
                          Ui()});
        });
        (void)sms->onSendStatusChanged()->connect(
            [this](const Text& handle, bool ok) { sendStatus.Add({Describe(handle) + " " + Describe(ok), Ui()}); });
        (void)sms->onMessageShift()->connect([this](const Text& handle, const Text& from, const Text& to) {
            shifts.Add({Describe(handle) + " " + Describe(from) + " " + Describe(to), Ui()});
        });
        (void)sms->onDeliveryStatusChanged()->connect(
            [this](const Text& handle, bool ok) { delivery.Add({Describe(handle) + " " + Describe(ok), Ui()}); });
        (void)sms->onOutgoingMessage()->connect([](std::shared_ptr<SmsMessage>) {});
        (void)sms->onMessageDeleted()->connect([this](const Text& handle, const Text& folder) {
            deletions.Add({Describe(handle) + " " + Describe(folder), Ui()});
        });
        (void)sms->onReadStatusChanged()->connect([this](const Text& handle, bool read) {
            readChanges.Add({Describe(handle) + " " + Describe(read), Ui()});
        });
        (void)sms->onDisconnected()->connect([this](std::shared_ptr<common::error_code> ec) {
            disconnected.Add({ec->value(), Ui()});
        });
    }
    static bool Ui() { return Threading::MainThreadDispatcher::Dispatcher()->HasThreadAccess(); }

    std::int32_t Connect() {
        common::CMacAddress address(kPhoneAddress);
        const auto peer = std::make_shared<bluetooth::BluetoothPeer>(&address);
        Completed<std::int32_t> done;
        sms->connect(peer, done.Code());
        const auto answer = done.Wait();
        EXPECT_TRUE(answer.onUiThread);
        return answer.value;
    }

    std::shared_ptr<Threading::DedicatedDispatcher> ui =
        std::make_shared<Threading::DedicatedDispatcher>("UI");
    ObexLib::Testing::SimMapPhone simPhone{kPhoneAddress, ObexLib::Testing::SamplePhoneMapStore()};
    std::shared_ptr<PhoneMapService>& phoneMap = simPhone.map;
    std::shared_ptr<Sms> sms;
    Arrivals<OnUi<std::string>> incoming;
    Arrivals<OnUi<std::string>> sendStatus;
    Arrivals<OnUi<std::string>> delivery;
    Arrivals<OnUi<std::string>> shifts;
    Arrivals<OnUi<std::string>> deletions;
    Arrivals<OnUi<std::string>> readChanges;
    Arrivals<OnUi<std::int32_t>> disconnected;
};

TEST_F(SmsSessionTest, ConnectAnswersOnceByTheOutcome) {
    EXPECT_EQ(Connect(), 20002);  // no message-access service yet
    Await(phoneMap->Offer());
    EXPECT_EQ(Connect(), 0);
    EXPECT_EQ(Connect(), 20001);
    Completed<std::int32_t> done;
    sms->disconnect(done.Code());
    EXPECT_EQ(done.Wait().value, 0);
    phoneMap->RefuseConnect(true);
    EXPECT_EQ(Connect(), 20006);
}

TEST_F(SmsSessionTest, ListingsEqualThePhonesStoreUnderPaging) {
    Await(phoneMap->Offer());
    ASSERT_EQ(Connect(), 0);
    Completed<std::vector<std::string>> conversations;
    sms->getConvoListThroughBt(1, 5, [&](std::shared_ptr<sms_model::SmsConversationVector> list,
                                         std::shared_ptr<common::error_code> ec) {
        std::vector<std::string> got{std::to_string(ec->value())};
        for (std::int32_t i = 0; i < list->Count(); ++i) {
            const auto conversation = list->get(i);
            got.push_back(Describe(conversation->id()) + " " + Describe(conversation->readStatus()) +
                          " " + std::to_string(conversation->groupNumbers()->Count()));
        }
        conversations.Set(std::move(got));
    });
    const auto listed = conversations.Wait();
    EXPECT_TRUE(listed.onUiThread);
    EXPECT_EQ(listed.value, (std::vector<std::string>{"0", "FEDCBA9876543210FEDCBA9876543210 yes 2"}));

    Completed<std::vector<std::string>> messages;
    sms->getConversationThroughBt(kAlice, Text("+15550199"), 0, 2,
                                  [&](std::shared_ptr<sms_model::SmsMessageVector> list,
                                      std::shared_ptr<common::error_code> ec) {
                                      std::vector<std::string> got{std::to_string(ec->value())};
                                      for (std::int32_t i = 0; i < list->Count(); ++i) {
                                          const auto m = list->get(i);
                                          got.push_back(Describe(m->handle()) + " " +
                                                        std::to_string(static_cast<int>(m->status())) +
                                                        " " + Describe(m->incoming()));
                                      }
                                      messages.Set(std::move(got));
                                  });
    EXPECT_EQ(messages.Wait().value,
              (std::vector<std::string>{"0", "0000000000000011 0 true", "0000000000000012 4 false"}));
}

TEST_F(SmsSessionTest, SendLeavesTheExactBytesOnThePhoneThenBothStatusesArrive) {
    Await(phoneMap->Offer());
    ASSERT_EQ(Connect(), 0);
    const std::string text = "h\xC3\xA9llo \xF0\x9F\x91\x8B";
    auto numbers = std::make_shared<common::StringVector>();
    numbers->Add(Text("+15550100"));
    auto contents = std::make_shared<common::ByteVector>();
    for (const auto byte : text) contents->Add(static_cast<std::uint8_t>(byte));
    Completed<std::string> sent;
    sms->sendMessage(SmsMessage::Type::SMS, Text(kAlice), numbers, contents, Text(""), 30000,
                     [&](const Text& handle, std::shared_ptr<common::error_code> ec) {
                         sent.Set(std::to_string(ec->value()) + " " + Describe(handle));
                     });
    const auto answer = sent.Wait();
    ASSERT_EQ(answer.value.substr(0, 2), "0 ");
    const auto handle = answer.value.substr(2);
    const auto stored = phoneMap->Find(handle);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->message.content, text);
    EXPECT_EQ(stored->message.recipients.at(0).tels, std::vector<std::string>{"+15550100"});
    ASSERT_TRUE(sendStatus.WaitFor(1));
    ASSERT_TRUE(delivery.WaitFor(1));
    EXPECT_EQ(sendStatus.Values()[0].value, handle + " true");
    EXPECT_TRUE(sendStatus.Values()[0].onUiThread);
    EXPECT_EQ(delivery.Values()[0].value, handle + " true");
}

TEST_F(SmsSessionTest, IncomingMessageReadStatusAndALostLink) {
    Await(phoneMap->Offer());
    ASSERT_EQ(Connect(), 0);
    const auto handle = phoneMap->ReceiveSms("+15550101", "Alice", "new one", kAlice);
    ASSERT_TRUE(incoming.WaitFor(1));
    const auto arrived = incoming.Values()[0];
    EXPECT_TRUE(arrived.onUiThread);
    EXPECT_EQ(arrived.value, handle + " new one +15550101 true");

    Completed<std::int32_t> read;
    sms->setMsgReadStatus(Text(handle), true, read.Code());
    EXPECT_EQ(read.Wait().value, 0);
    EXPECT_EQ(phoneMap->Find(handle)->entry.read, "yes");

    phoneMap->DropLink();
    ASSERT_TRUE(disconnected.WaitFor(1));
    EXPECT_EQ(disconnected.Values()[0].value, 20005);
    EXPECT_TRUE(disconnected.Values()[0].onUiThread);
    Completed<std::int32_t> done;
    sms->disconnect(done.Code());
    EXPECT_EQ(done.Wait().value, 0);
}

TEST_F(SmsSessionTest, GetMsgAndDeleteMsgAnswerOnTheUiThreadFromThePhonesStore) {
    Await(phoneMap->Offer());
    ASSERT_EQ(Connect(), 0);
    // The text holds an "END:MSG" line of its own: framing goes by LENGTH.
    struct Case {
        std::string handle;
        std::string answer;
    };
    const Case cases[] = {{"0000000000000014", "0 A line\r\nEND:MSG\r\ninside"},
                          {"0000000000000011", "0 See you at ten"},
                          {"00000000000000FF", "20008 "}};
    for (const auto& c : cases) {
        Completed<std::string> got;
        sms->getMsg(Text(c.handle), [&](const Text& text, std::shared_ptr<common::error_code> ec) {
            got.Set(std::to_string(ec->value()) + " " + text.value_or(""));
        });
        const auto answer = got.Wait();
        EXPECT_EQ(answer.value, c.answer) << c.handle;
        EXPECT_TRUE(answer.onUiThread) << c.handle;
    }

    Completed<std::int32_t> deleted;
    sms->deleteMsg(Text("0000000000000013"), deleted.Code());
    const auto answer = deleted.Wait();
    EXPECT_EQ(answer.value, 0);
    EXPECT_TRUE(answer.onUiThread);
    EXPECT_EQ(phoneMap->Find("0000000000000013")->folder, "deleted");
    Completed<std::int32_t> missing;
    sms->deleteMsg(Text("00000000000000FF"), missing.Code());
    EXPECT_EQ(missing.Wait().value, 20008);
}

// The report names the new folder first; the signal gives the old one first.
TEST_F(SmsSessionTest, ShiftDeletionAndReadStatusReportsReachTheirSignalsOnTheUiThread) {
    Await(phoneMap->Offer());
    ASSERT_EQ(Connect(), 0);
    ASSERT_TRUE(phoneMap->NotificationsRegistered());
    plat::corepwa::map::EventReport shift;
    shift.version = "1.1";
    shift.type = "MessageShift";
    shift.handle = "0000000000000011";
    shift.folder = "TELECOM/MSG/DELETED";
    shift.oldFolder = "TELECOM/MSG/INBOX";
    shift.msgType = "SMS_GSM";
    phoneMap->SendReport(shift);
    auto deletion = shift;
    deletion.type = "MessageDeleted";
    deletion.handle = "0000000000000012";
    deletion.folder = "TELECOM/MSG/SENT";
    deletion.oldFolder.clear();
    phoneMap->SendReport(deletion);
    for (const auto& [handle, read] : {std::pair{"0000000000000013", "no"}, {"0000000000000014", "yes"}}) {
        auto change = deletion;
        change.type = "ReadStatusChanged";
        change.handle = handle;
        change.folder = "TELECOM/MSG/INBOX";
        change.readStatus = read;
        phoneMap->SendReport(change);
    }

    ASSERT_TRUE(shifts.WaitFor(1));
    EXPECT_EQ(shifts.Values()[0].value,
              "0000000000000011 TELECOM/MSG/INBOX TELECOM/MSG/DELETED");
    EXPECT_TRUE(shifts.Values()[0].onUiThread);
    ASSERT_TRUE(deletions.WaitFor(1));
    EXPECT_EQ(deletions.Values()[0].value, "0000000000000012 TELECOM/MSG/SENT");
    EXPECT_TRUE(deletions.Values()[0].onUiThread);
    ASSERT_TRUE(readChanges.WaitFor(2));
    EXPECT_EQ(readChanges.Values()[0].value, "0000000000000013 false");
    EXPECT_EQ(readChanges.Values()[1].value, "0000000000000014 true");
    EXPECT_TRUE(readChanges.Values()[1].onUiThread);
}

TEST_F(SmsSessionTest, InjectedAnswersAndSignalsArriveAsFromThePhone) {
    Await(phoneMap->Offer());
    ASSERT_EQ(Connect(), 0);
    core::SetSmsNextAnswer(sms->CPtr(), "getConvoListThroughBt", 20008);
    Completed<std::string> listed;
    sms->getConvoListThroughBt(0, 5, [&](std::shared_ptr<sms_model::SmsConversationVector> list,
                                         std::shared_ptr<common::error_code> ec) {
        listed.Set(std::to_string(ec->value()) + " " +
                   (list ? std::to_string(list->Count()) : std::string("<null>")));
    });
    EXPECT_EQ(listed.Wait().value, "20008 0");
    core::EmitSmsSignal(sms->CPtr(), "onIncomingMessage");
    ASSERT_TRUE(incoming.WaitFor(1));
    EXPECT_EQ(incoming.Values()[0].value, "<null>");
    EXPECT_TRUE(incoming.Values()[0].onUiThread);
}

TEST_F(SmsSessionTest, AReconnectableSessionRetriesAfterEachIntervalThenStops) {
    core::UseManualCoreClock(true);
    Await(phoneMap->Offer());
    common::UintVector intervals;
    intervals.Add(100);
    intervals.Add(200);
    auto reconnectable = std::make_shared<obex::SmsReconnectable>(&intervals);
    Arrivals<std::int32_t> lost;
    (void)reconnectable->onDisconnected()->connect(
        [&](std::shared_ptr<common::error_code> ec) { lost.Add(ec->value()); });
    common::CMacAddress address(kPhoneAddress);
    const auto peer = std::make_shared<bluetooth::BluetoothPeer>(&address);
    const auto connect = [&] {
        Completed<std::int32_t> done;
        reconnectable->connect(peer, done.Code());
        return done.Wait().value;
    };
    ASSERT_EQ(connect(), 0);
    phoneMap->RefuseConnect(true);
    phoneMap->DropLink();
    ASSERT_TRUE(lost.WaitFor(1));
    core::AdvanceCoreClock(std::chrono::milliseconds(100));
    EXPECT_TRUE(phoneMap->WaitForLinks(2, std::chrono::seconds(10)));
    core::AdvanceCoreClock(std::chrono::milliseconds(200));
    EXPECT_TRUE(phoneMap->WaitForLinks(3, std::chrono::seconds(10)));
    core::FlushSmsSession(reconnectable->CPtr());
    // No third retry: the program's own connect finds the session idle.
    core::AdvanceCoreClock(std::chrono::minutes(1));
    core::FlushSmsSession(reconnectable->CPtr());
    phoneMap->RefuseConnect(false);
    EXPECT_EQ(connect(), 0);
    EXPECT_EQ(phoneMap->Links(), 4U);
    Completed<std::int32_t> done;
    reconnectable->disconnect(done.Code());
    EXPECT_EQ(done.Wait().value, 0);
    core::FlushSmsSession(reconnectable->CPtr());
    reconnectable->Dispose();
    core::UseManualCoreClock(false);
}

}  // namespace
}  // namespace Brindlewave::Swig::testing
