// The message and phonebook objects from script, on the script rig, over the stand-in core's
// sessions and simulated phones: for messages connect, lists, a send and its status, an SMS
// arriving, a core failure and an index script cannot pass; for contacts connect, the
// phonebook's cards as script sees them, a lookup the phone cannot answer and ping.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BluetoothUtils/Factories/BtDeviceFactory.h"
#include "CoreSwigUwp/obex/ObexPINVOKE.h"
#include "LinkdeckBtPwa/WebObjects/Obex/ObexPhonebookServiceWrapper.h"
#include "LinkdeckBtPwa/WebObjects/Obex/ObexSmsServiceWrapper.h"
#include "ObexLib/Testing/PhonePbapService.h"
#include "ObexLib/Testing/SimPbapPhone.h"
#include "PhonebookFixture.h"
#include "ObexLib/Testing/PhoneMapService.h"
#include "ObexLib/Testing/SimMapPhone.h"
#include "ObexWrapper/CoreObexHost.h"
#include "ObexWrapper/Testing/FixedClassFactory.h"
#include "corepwa/host.h"
#include "corepwa/testing.h"
#include "support/BtWebScriptRig.h"

namespace LinkdeckBtPwa::Testing {
namespace {

namespace core = plat::corepwa::testing;

// Runs page script against the real web objects and a simulated phone, and judges the outcome by
// the text the script reports. A fixture registers a core host over the phone's loopback RFCOMM,
// waits for the phone to offer its service, then creates the wrapper and makes it a script global.
// The tests evaluate script, which goes on asynchronously, and wait on the test thread for a
// report with a given prefix. Reports accumulate for a whole test, so a prefix has to be distinct
// within it. The fixtures' destructors take the pieces down in a fixed order, script engine first.
constexpr std::uint64_t kPhoneAddress = 0xA4C3F0778899ULL;
// The six bytes after the dash spell kPhoneAddress, so the id script connects with names the
// simulated phone.
constexpr const char* kPhoneId = "Bluetooth#Bluetooth00:1a:7d:da:71:13-a4:c3:f0:77:88:99";
// Also the id of the first conversation in the expected list below, so the sample store's Alice
// and the SMS that arrives later share one conversation.
constexpr const char* kAlice = "0123456789ABCDEF0123456789ABCDEF";

// Waits for a report starting with `prefix`; the first such, or "none" after the deadline.
std::string FirstReportStarting(BtWebScriptRig& script, std::string_view prefix) {
    // Used both as the wait's condition and for the result, so the two cannot disagree on what
    // counts as a match.
    const auto first = [prefix](const std::vector<std::string>& reports) {
        const auto it = std::find_if(reports.begin(), reports.end(),
                                     [prefix](const std::string& report) { return report.starts_with(prefix); });
        return it == reports.end() ? std::string("none") : *it;
    };
    (void)script.WaitUntil([&](const std::vector<std::string>& reports) { return first(reports) != "none"; });
    // Looks again in a fresh copy of the reports. After a timeout this gives "none", so the
    // caller's comparison fails showing that word rather than hanging.
    return first(script.Reports());
}

// Gives the core's sessions a real device factory but the simulated phone's RFCOMM. Both fixtures
// call it before creating their wrapper, and their destructors replace the host with an empty one.
void HostOver(const std::shared_ptr<plat::bluetooth::LoopbackRfcomm>& rfcomm) {
    ObexWrapper::RegisterCoreObexHost(
        std::make_shared<ObexWrapper::Testing::FixedClassFactory>(
            std::make_shared<Brindlewave::Bluetooth::BtDeviceFactory>(), rfcomm),
        nullptr);
}

// The rig is declared first and so destroyed last: its script loop and Bluetooth thread still run
// while the phone and the wrapper go.
class ObexSmsScriptTest : public ::testing::Test {
protected:
    ObexSmsScriptTest() {
        Brindlewave::Swig::obex::ObexPINVOKE::EnsureRegistered();
        HostOver(simPhone.rfcomm);
        // The service must be on offer before script connects. EXPECT rather than ASSERT, since a
        // constructor cannot use the fatal form.
        EXPECT_TRUE(simPhone.map->Offer().WaitFor(BtWebScriptRig::kDeadline));
        sms = Obex::ObexSmsServiceWrapper::Create();
        script.AddObject("ObexSmsService", plat::jsengine::NativeObject::Of(sms));
        script.Text("btId", kPhoneId);
        script.Text("alice", kAlice);
    }
    // The engine goes first, so no page code runs during the rest. The session is then
    // disconnected and flushed while its handle can still be read from the wrapper, and the loops
    // are settled before the wrapper is released. The phone's service and the core host go after
    // that, with a last turn of the core thread and the loops for work still queued.
    ~ObexSmsScriptTest() override {
        script.Close();
        // This must complete for a service that never connected too, as in the test that only
        // makes models.
        EXPECT_TRUE(sms->Disconnect().WaitFor(BtWebScriptRig::kDeadline));
        core::FlushSmsSession(sms->ServiceHandle());
        script.Settle();
        sms.reset();
        simPhone.map->Stop();
        plat::corepwa::host::RegisterObexHost({});
        core::RunOnCoreThread([] {});
        script.Settle();
    }

    std::string ReportStarting(std::string_view prefix) { return FirstReportStarting(script, prefix); }

    BtWebScriptRig script;
    ObexLib::Testing::SimMapPhone simPhone{kPhoneAddress, ObexLib::Testing::SamplePhoneMapStore()};
    std::shared_ptr<Obex::ObexSmsServiceWrapper> sms;
};

TEST_F(ObexSmsScriptTest, ThePageReadsSendsAndHearsMessages) {
    (void)script.Eval(R"(
        const S = ObexSmsService;
        S.addEventListener('connectionstatechanged', e => report('state ' + e.detail[0]));
        S.addEventListener('sendstatuschanged', e => report('sent ' + e.detail[0].handle + ' ' + e.detail[0].succeeded));
        S.addEventListener('incomingmessage', e => report('incoming ' + e.detail[0].text));
        S.connect(btId).then(v => report('connect ' + v));
    )");
    EXPECT_EQ(ReportStarting("connect "), "connect 0");
    // The order of the two reports is left open: the search covers the whole list, so the event
    // may come before or after the promise resolves.
    EXPECT_EQ(ReportStarting("state "), "state 1");

    (void)script.Eval(R"((async () => {
        const list = await S.getConvoList(0, 10);
        report('convos ' + list.map(c => [c.id, c.displayName, Array.isArray(c.groupNumbers), c.groupNumbers.join(',')].join('|')).join(';'));
        const messages = await S.getConversation(alice, '+15550199', 0, 3);
        report('messages ' + messages.map(m => m.text + '|' + (m.mimeEntity === null)).join(';'));
        report('handle ' + await S.sendMessage(0, alice, ['+15550100'], 'h\u00e9llo', ''));
    })().catch(e => report('failed ' + e.message));)");
    // Four fields for a conversation: id, name, whether the numbers are a true script array, and
    // the numbers. Team has two, which the inner join separates with a comma.
    EXPECT_EQ(ReportStarting("convos "),
              "convos 0123456789ABCDEF0123456789ABCDEF|Alice|true|+15550101;"
              "FEDCBA9876543210FEDCBA9876543210|Team|true|+15550102,+15550103");
    // The third text holds END:MSG on a line of its own, which is also the line that closes a
    // message body on the wire. It has to arrive as text and not cut the message short.
    EXPECT_EQ(ReportStarting("messages "),
              "messages See you at ten|true;When?|true;A line\r\nEND:MSG\r\ninside|true");
    // "handle " is seven characters, so what remains is the handle alone.
    const auto handle = ReportStarting("handle ").substr(7);
    // Fatal, since the next line dereferences what the phone finds under this handle.
    ASSERT_FALSE(handle.empty());
    EXPECT_EQ(simPhone.map->Find(handle)->message.content, "h\xC3\xA9llo");
    // The same handle in the event ties the status to this send.
    EXPECT_EQ(ReportStarting("sent "), "sent " + handle + " true");

    (void)simPhone.map->ReceiveSms("+15550101", "Alice", "are you there?", kAlice);
    EXPECT_EQ(ReportStarting("incoming "), "incoming are you there?");

    // Makes the core answer the next list request with 20008, which script should see as a
    // rejected promise.
    core::SetSmsNextAnswer(sms->ServiceHandle(), "getConvoListThroughBt", 20008);
    // Taken as a baseline because the list read earlier in this test has already been counted.
    const auto listsBefore = core::CallCount("Sms_getConvoListThroughBt");
    (void)script.Eval(R"(
        S.getConvoList(0, 1).then(() => report('listed'), e => report('rejected ' + e.message));
        try { S.getConvoList(70000, 1); report('no throw'); } catch (e) { report('threw ' + e.name); }
    )");
    // The bad index throws from the call itself, not through a promise, so the plain try block
    // catches it.
    EXPECT_EQ(ReportStarting("threw "), "threw RangeError");
    EXPECT_EQ(ReportStarting("rejected "), "rejected error :20008");
    // Two calls were made, but the one with 70000 must stop before the core. Checked after the
    // rejection arrives, when the first call has certainly been counted.
    EXPECT_EQ(core::CallCount("Sms_getConvoListThroughBt"), listsBefore + 1);
    // Promise continuations and event listeners alike must have run on the engine's thread.
    EXPECT_EQ(script.OffThreadReports(), 0U);
}

TEST_F(ObexSmsScriptTest, ScriptMakesAndFillsThePlainModelsButNotTheEventPayloads) {
    (void)script.Eval(R"(
        const M = LinkdeckBtPwa.Obex.model.sms;
        const m = new M.SmsMessageUwp();
        report('fresh ' + [m.text, m.mimeEntity, m.handlesGroup, m.millis, m.status].join(','));
        m.text = 'x'; m.handlesGroup = ['a', 'b']; m.mimeEntity = new Uint8Array([1, 2]); m.type = M.SmsType.mms;
        report('set ' + [m.text, m.handlesGroup.length, m.mimeEntity[1], m.type].join(','));
        m.text = null;
        report('cleared ' + (m.text === null));
        report('statuses ' + [M.SmsStatus.unread, M.SmsStatus.failed, M.SmsType.im].join(','));
        try { new M.MessageShiftEventArgs(); report('made'); } catch (e) { report('refused ' + e.name); }
    )");
    // Script's join writes null as nothing, so the three leading fields are blank whether null or
    // empty; the two numbers start at 0.
    EXPECT_EQ(ReportStarting("fresh "), "fresh ,,,0,0");
    EXPECT_EQ(ReportStarting("set "), "set x,2,2,1");
    // A strict comparison: null written to a string property must read back as null, not as an
    // empty string.
    EXPECT_EQ(ReportStarting("cleared "), "cleared true");
    EXPECT_EQ(ReportStarting("statuses "), "statuses 0,5,3");
    // Had the constructor worked, script would report "made" and this wait would end with "none".
    EXPECT_EQ(ReportStarting("refused "), "refused TypeError");
}

// Set up and taken down in the same order as the message fixture, with the phonebook service and
// its own phone id.
class ObexPhonebookScriptTest : public ::testing::Test {
protected:
    ObexPhonebookScriptTest() {
        Brindlewave::Swig::obex::ObexPINVOKE::EnsureRegistered();
        HostOver(simPhone.rfcomm);
        EXPECT_TRUE(simPhone.pbap->Offer().WaitFor(BtWebScriptRig::kDeadline));
        book = Obex::ObexPhonebookServiceWrapper::Create();
        script.AddObject("ObexPhonebookService", plat::jsengine::NativeObject::Of(book));
        script.Text("btId", kPbapPhoneId);
    }
    ~ObexPhonebookScriptTest() override {
        script.Close();
        EXPECT_TRUE(book->Disconnect().WaitFor(BtWebScriptRig::kDeadline));
        core::FlushPhoneBookSession(book->ServiceHandle());
        script.Settle();
        book.reset();
        simPhone.pbap->Stop();
        plat::corepwa::host::RegisterObexHost({});
        core::RunOnCoreThread([] {});
        script.Settle();
    }

    std::string ReportStarting(std::string_view prefix) { return FirstReportStarting(script, prefix); }

    BtWebScriptRig script;
    // Declared before simPhone, whose initialiser reads it. The tests also derive their expected
    // values from it.
    const ObexLib::Testing::PhonePbapStore store = FixturePhonebook();
    ObexLib::Testing::SimPbapPhone simPhone{kPbapPhoneAddress, store};
    std::shared_ptr<Obex::ObexPhonebookServiceWrapper> book;
};

TEST_F(ObexPhonebookScriptTest, ThePageReadsThePhonesContacts) {
    (void)script.Eval(R"(
        const P = ObexPhonebookService;
        P.addEventListener('connectionstatechanged', e => report('state ' + JSON.stringify(e.detail)));
        P.connect(btId).then(v => report('connect ' + v));
    )");
    EXPECT_EQ(ReportStarting("connect "), "connect 0");
    // The whole detail is turned into JSON, which shows it is an array with exactly one element.
    EXPECT_EQ(ReportStarting("state "), "state [1]");

    (void)script.Eval(R"((async () => {
        const contacts = await P.getContacts();
        report('names ' + contacts.map(c => c.name).join('|'));
        const alice = contacts[1];
        report('numbers ' + (Object.getPrototypeOf(alice.numbers) === Object.prototype) + ' ' + alice.numbers.WORK);
        report('photo ' + (alice.imageData instanceof Uint8Array) + ' ' + Array.from(alice.imageData).join(','));
        report('no photo ' + (contacts[2].imageData === null));
        await P.getContactByHandle('42.vcf', false, true).then(() => report('unknown found'),
                                                                 e => report('unknown rejected ' + e.message));
        report('ping ' + await P.ping());
    })().catch(e => report('failed ' + e.message));)");
    // Built from the store in its own order. The match also proves that contacts[1] and
    // contacts[2] in script are the store's entries 1 and 2, which the checks below rely on.
    std::string names;
    for (const auto& card : store.phonebook) {
        names += (names.empty() ? "" : "|") + card.formattedName;
    }
    EXPECT_EQ(ReportStarting("names "), "names " + names);
    // The numbers must be an ordinary script object keyed by kind, hence the prototype test.
    EXPECT_EQ(ReportStarting("numbers "), "numbers true +15550111");
    std::string photo;
    for (const auto byte : store.phonebook[1].photo) {
        // Written as decimal numbers to match script's join: bytes 255 and 216 give "255,216".
        photo += (photo.empty() ? "" : ",") + std::to_string(byte);
    }
    // With an empty photo the comparison below would hold without proving that bytes came across.
    ASSERT_FALSE(store.phonebook[1].photo.empty());
    EXPECT_EQ(ReportStarting("photo "), "photo true " + photo);
    EXPECT_EQ(ReportStarting("no photo "), "no photo true");
    // The lookup has its own rejection handler, so the script carries on to the ping. An
    // unexpected success reports "unknown found", which shares the prefix and fails here at once
    // instead of after the deadline.
    EXPECT_EQ(ReportStarting("unknown "), "unknown rejected error :20008");
    EXPECT_EQ(ReportStarting("ping "), "ping 0");
    EXPECT_EQ(script.OffThreadReports(), 0U);
}

TEST_F(ObexPhonebookScriptTest, ScriptMakesAndFillsTheContactModels) {
    (void)script.Eval(R"(
        const M = LinkdeckBtPwa.Obex.model.phonebook;
        const c = new M.ContactUwp();
        report('fresh ' + [c.name === null, c.numbers === null, c.imageData === null, c.version].join(','));
        c.numbers = { HOME: '+2', CELL: '+1' };
        c.version = 3;
        report('set ' + Object.entries(c.numbers).map(([k, v]) => k + '=' + v).join(',') + ' ' + c.version);
        const e = new M.ContactEntryUwp();
        e.handle = '1.vcf';
        report('entry ' + e.handle + ' ' + (e.name === null));
    )");
    // Compared with null in script, so unset fields cannot pass as empty strings or empty objects.
    EXPECT_EQ(ReportStarting("fresh "), "fresh true,true,true,0");
    // HOME comes before CELL as it was written, so the entries keep their insertion order and are
    // not sorted by key.
    EXPECT_EQ(ReportStarting("set "), "set HOME=+2,CELL=+1 3");
    EXPECT_EQ(ReportStarting("entry "), "entry 1.vcf true");
}

}  // namespace
}  // namespace LinkdeckBtPwa::Testing
