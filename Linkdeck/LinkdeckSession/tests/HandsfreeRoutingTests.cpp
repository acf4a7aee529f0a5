// Hands-free routing: the calls-contract decision, where a phone activation goes, and the
// call window's traffic over an in-memory companion pipe.

#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckSession/Handsfree/HandsfreeConfig.h"
#include "LinkdeckSession/Handsfree/HandsfreeTaskRouter.h"
#include "LinkdeckSession/Handsfree/HandsfreeUiProxy.h"
#include "LinkdeckSession/UI/HeadlessUiContext.h"
#include "MemoryDuplexPipe.h"
#include "SessionTestSupport.h"

namespace LinkdeckSession::Handsfree {
namespace {

using Brindlewave::Testing::MemoryDuplexPipe;
using Testing::Await;
using Testing::Sequence;

// The highest contract version picks the status: 7 and up is Required, 6 is Optional, anything
// lower is NotSupported. The signed flag matters only at 6. So {6, true} uses the call API and {6,
// false} does not, while {7, false} uses it regardless and {5, true} never does.
TEST(HandsfreeConfig, CallsContractVersionDecides) {
    struct Case {
        std::uint16_t highestMajor;
        bool signedUseCallApi;
        HandsfreeConfig::CallApi status;
        bool useCallApi;
    };
    const Case cases[] = {
        {7, false, HandsfreeConfig::CallApi::Required, true},
        {8, false, HandsfreeConfig::CallApi::Required, true},
        {6, false, HandsfreeConfig::CallApi::Optional, false},
        {6, true, HandsfreeConfig::CallApi::Optional, true},
        {5, true, HandsfreeConfig::CallApi::NotSupported, false},
        {0, true, HandsfreeConfig::CallApi::NotSupported, false},
    };
    for (const auto& c : cases) {
        plat::appmodel::InMemoryApiInformation api;
        api.SetContract(std::string(HandsfreeConfig::HANDSFREE_CONTRACT), c.highestMajor);
        const HandsfreeConfig config(api, c.signedUseCallApi);
        EXPECT_EQ(config.CallApiStatus(), c.status) << c.highestMajor << " " << c.signedUseCallApi;
        EXPECT_EQ(config.UseCallApi(), c.useCallApi) << c.highestMajor << " " << c.signedUseCallApi;
    }
    // The flag is false here, yet the status is Required, so the Linux implementation has to
    // report the contract at the level of the table's first rows.
    EXPECT_EQ(HandsfreeConfig(plat::appmodel::LinuxApiInformation(), false).CallApiStatus(),
              HandsfreeConfig::CallApi::Required);
}

// One value fixed at construction answers both questions, so the router sees either an open
// foreground window or neither.
class FakeUiContext final : public UI::IUiContext {
public:
    explicit FakeUiContext(bool open) : open_(open) {}
    bool IsWindowOpen() override { return open_; }
    bool IsForeground() override { return open_; }

private:
    bool open_;
};

// Stands in for the link to the other process: messages are kept in order for inspection, and the
// remaining calls finish at once with fixed results.
class RecordingController final : public Background::IBackgroundTaskController {
public:
    plat::Task<void> Send(plat::ValueSet message) override {
        sent.Push(std::move(message));
        return plat::CompletedTask();
    }
    plat::Task<void> Start() override { return plat::CompletedTask(); }
    plat::Task<void> Stop() override { return plat::CompletedTask(); }
    plat::Task<std::int32_t> GetProcessId() override { return plat::FromResult(std::int32_t{-1}); }
    plat::Task<bool> RegisterStartupTaskSafely() override { return plat::FromResult(true); }
    Sequence<plat::ValueSet> sent;
};

// The hands-free service: every call recorded as "<function>(<callId>,<arg>)".
class FakeService final : public IHandsfreeUiService, public IPhoneCallActivationTarget {
public:
    plat::Task<void> Audio(std::string id, bool on) override { return Record("Audio", id, on ? "true" : "false"); }
    plat::Task<void> Mute(std::string id, bool on) override { return Record("Mute", id, on ? "true" : "false"); }
    plat::Task<void> Hold(std::string id, bool on) override { return Record("Hold", id, on ? "true" : "false"); }
    plat::Task<void> Hangup(std::string id) override { return Record("Hangup", id, ""); }
    plat::Task<void> Keypad(std::string id, std::string keys) override { return Record("Keypad", id, keys); }
    plat::Task<void> DoConnect() override { return Record("DoConnect", "", ""); }
    plat::Task<void> DoDisconnect() override { return Record("DoDisconnect", "", ""); }
    plat::Task<void> OnPhoneCallActivated() override { return Record("Activated", "", ""); }

    plat::Event<const HandsfreeCallEvent&>& NewPhoneCall() override { return newCall; }
    plat::Event<const HandsfreeCallEvent&>& UpdatePhoneCall() override { return updateCall; }
    plat::Event<bool>& ShowConnectionState() override { return show; }
    plat::Event<const HandsfreeErrorEvent&>& ConnectionError() override { return error; }

    // A Sequence lets a test wait for the n-th call even when the proxy makes it on another
    // thread.
    Sequence<std::string> calls;
    // The tests raise these events directly to play the service's side; the accessors above hand
    // the same objects to the code under test.
    plat::Event<const HandsfreeCallEvent&> newCall;
    plat::Event<const HandsfreeCallEvent&> updateCall;
    plat::Event<bool> show;
    plat::Event<const HandsfreeErrorEvent&> error;

private:
    // The call is recorded before the completed task is returned, so whoever awaits that task
    // finds it in `calls`. Absent parts stay empty, which gives "Activated(,)" for a call without
    // id or argument.
    plat::Task<void> Record(const std::string& f, const std::string& id, const std::string& arg) {
        calls.Push(f + "(" + id + "," + arg + ")");
        return plat::CompletedTask();
    }
};

// Both routes are checked for what they do and for what they leave alone: with an open window the
// service is called and nothing is sent, and with a closed one a single message goes to the
// controller and the service stays untouched.
TEST(HandsfreeTaskRouter, ActivationStaysInProcessOnlyWhileTheWindowIsOpen) {
    for (const bool open : {true, false}) {
        auto service = std::make_shared<FakeService>();
        auto controller = std::make_shared<RecordingController>();
        HandsfreeTaskRouter router(std::make_shared<FakeUiContext>(open), controller,
                                   std::make_shared<HandsfreeTaskHandler>(service));
        Await(router.HandlePhoneActivation());
        if (open) {
            EXPECT_EQ(service->calls.Values(), std::vector<std::string>{"Activated(,)"});
            EXPECT_TRUE(controller->sent.Values().empty());
        } else {
            EXPECT_TRUE(service->calls.Values().empty());
            const auto sent = controller->sent.Values();
            ASSERT_EQ(sent.size(), 1U);
            // The type entry is the whole message; an activation carries no call data across.
            EXPECT_EQ(sent[0].Size(), 1U);
            EXPECT_EQ(sent[0].Find("__type")->AsInt32(), 2) << "an Int32 2";
        }
    }
    // A process without a user interface answers like the fake built with false, so its
    // activations take the forwarding route.
    EXPECT_FALSE(UI::HeadlessUiContext().IsWindowOpen());
    EXPECT_FALSE(UI::HeadlessUiContext().IsForeground());
}

// Puts the proxy between a fake service and one end of an in-memory pipe, with the test playing
// the companion at the other end. Each test passes pipe_ to SetPipe itself, because attaching and
// detaching is part of what is tested.
class HandsfreeUiProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto [ours, companion] = MemoryDuplexPipe::CreatePair();
        pipe_ = ours;
        companion_ = companion;
        // The handler captures its own shared pointer instead of `this`, so it stays valid even if
        // the pipe calls it after the fixture is gone.
        auto received = received_;
        companion_->MessageReceived().Add(
            [received](const plat::ValueSet& message, const Brindlewave::Ipc::Respond& respond) {
                received->Push(message);
                plat::ValueSet reply;
                // A function named "NoResult" gets an empty reply, which lets a test reach the
                // proxy's handling of an answer without a result.
                if (message.Find("function")->AsString() != "NoResult") {
                    reply.Insert("result", true);
                }
                (void)respond(std::move(reply));
            });
    }
    // Builds a message as the companion sends it, with "c1" as the call id. Without an argument
    // the "arg" entry is left out altogether, which differs from an entry of the wrong type; the
    // tests use both.
    static plat::ValueSet FromCompanion(std::string function, std::optional<plat::Value> arg,
                                        std::string klass = "HandsfreeUi") {
        plat::ValueSet message;
        message.Insert("class", std::move(klass));
        message.Insert("function", std::move(function));
        message.Insert("CallId", std::string("c1"));
        if (arg) {
            message.Insert("arg", *arg);
        }
        return message;
    }
    [[nodiscard]] bool Logged(const std::string& text) const { return Testing::LinesContaining(*log_, text) > 0; }
    // The proxy leaves the companion's messages unanswered (the pipe acknowledges them), so
    // the companion's side is only started.
    static void Send(MemoryDuplexPipe& from, plat::ValueSet message) {
        (void)from.SendMessageWithResult(std::move(message));
    }
    // Sends a Hangup last and waits for it, expected as call number `index`: every earlier
    // message was handled by then.
    void Flush(std::size_t index) {
        Send(*companion_, FromCompanion("Hangup", std::nullopt));
        // The index also guards against surplus calls: one the test did not expect would occupy
        // this position and fail the comparison.
        EXPECT_EQ(Await(service_->calls.Next(index)), "Hangup(c1,)");
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<FakeService> service_ = std::make_shared<FakeService>();
    // Built from service_, which therefore has to be declared before it.
    std::shared_ptr<HandsfreeUiProxy> proxy_ = HandsfreeUiProxy::Make(service_);
    std::shared_ptr<MemoryDuplexPipe> pipe_;
    std::shared_ptr<MemoryDuplexPipe> companion_;
    std::shared_ptr<Sequence<plat::ValueSet>> received_ = std::make_shared<Sequence<plat::ValueSet>>();
};

TEST_F(HandsfreeUiProxyTest, CompanionFunctionsCallTheService) {
    proxy_->SetPipe(pipe_);
    struct Case {
        const char* function;
        std::optional<plat::Value> arg;
        const char* call;  // nullptr: nothing called
        const char* logged;
    };
    // The last five rows call nothing. Hold with the string "true" and Keypad with the number 5
    // show that a value of the wrong type is treated like a missing argument and is not converted.
    const std::vector<Case> cases = {
        {"Audio", plat::Value(true), "Audio(c1,true)", nullptr},
        {"Mute", plat::Value(false), "Mute(c1,false)", nullptr},
        {"Hold", plat::Value(true), "Hold(c1,true)", nullptr},
        {"Keypad", plat::Value(std::string("5#")), "Keypad(c1,5#)", nullptr},
        {"Connect", std::nullopt, "DoConnect(,)", nullptr},
        {"Disconnect", std::nullopt, "DoDisconnect(,)", nullptr},
        {"Audio", std::nullopt, nullptr, "No argument for audio"},
        {"Mute", std::nullopt, nullptr, "No argument for mute"},
        {"Hold", plat::Value(std::string("true")), nullptr, "No argument for hold"},
        {"Keypad", plat::Value(5), nullptr, "No argument for keypad"},
        {"Dance", std::nullopt, nullptr, "Unsupported function: Dance"},
    };
    for (const auto& c : cases) {
        const auto before = service_->calls.Values().size();
        Send(*companion_, FromCompanion(c.function, c.arg));
        // An accepted message takes position `before` and pushes the Hangup to the next one; a
        // rejected one leaves `before` to the Hangup. The six accepted rows add two calls each, so
        // the first rejected row starts at 12, finds its Hangup at 12 and ends with 13 calls.
        Flush(before + (c.call != nullptr ? 1 : 0));
        const auto calls = service_->calls.Values();
        if (c.call != nullptr) {
            ASSERT_EQ(calls.size(), before + 2) << c.function;
            EXPECT_EQ(calls[before], c.call);
        } else {
            EXPECT_EQ(calls.size(), before + 1) << c.function << " called nothing";
            // No extra wait is needed for the log line, since the Hangup sent after this message
            // has already been handled.
            EXPECT_TRUE(Logged(c.logged)) << c.logged;
        }
    }
    EXPECT_TRUE(Logged("function=Keypad, callId = c1"));

    const auto before = service_->calls.Values().size();
    // A complete, otherwise valid Audio message, so only its class can be the reason it is
    // ignored.
    Send(*companion_, FromCompanion("Audio", plat::Value(true), "TrayIcon"));
    Flush(before);
    EXPECT_EQ(service_->calls.Values().size(), before + 1) << "another class is ignored";
}

TEST_F(HandsfreeUiProxyTest, PipeSetTwiceOrReplacedActsOncePerMessage) {
    auto [replaced, replacedCompanion] = MemoryDuplexPipe::CreatePair();
    proxy_->SetPipe(replaced);
    proxy_->SetPipe(pipe_);
    // Setting the same pipe again must not add a second listener. With two, the single Hold below
    // would be recorded twice and the Hangup would not be at position 1.
    proxy_->SetPipe(pipe_);
    Send(*companion_, FromCompanion("Hold", plat::Value(true)));
    // Answered empty by the pipe only when nobody listens at our end of it.
    EXPECT_TRUE(Await(replacedCompanion->SendMessageWithResult(FromCompanion("Hold", plat::Value(false)))).Empty());
    // The Hold sent through pipe_ is call 0. Had the Hold on the replaced pipe got through as
    // well, this position would be taken.
    Flush(1);
    EXPECT_EQ(service_->calls.Values(), (std::vector<std::string>{"Hold(c1,true)", "Hangup(c1,)"}));

    proxy_->SetPipe(nullptr);
    EXPECT_TRUE(Await(companion_->SendMessageWithResult(FromCompanion("Hangup", std::nullopt))).Empty())
        << "a cleared pipe is not listened to";
    // Still the two calls from before: the Hangup sent to the cleared pipe did not reach the
    // service.
    EXPECT_EQ(service_->calls.Values().size(), 2U);
}

TEST_F(HandsfreeUiProxyTest, ServiceEventsBecomeMessagesAndTheirResultsAreLogged) {
    proxy_->SetPipe(pipe_);
    // The id and status go to the log, while the JSON text is what the companion receives, passed
    // on unchanged as the argument.
    service_->newCall.Raise(HandsfreeCallEvent{"c1", "Ringing", R"({"id":"c1"})"});
    service_->updateCall.Raise(HandsfreeCallEvent{"c1", "Active", R"({"id":"c1","s":1})"});
    service_->show.Raise(false);
    service_->error.Raise(HandsfreeErrorEvent{true, "T", "X", R"({"popup":true})"});

    // The JSON payloads travel as they are; the boolean becomes the text "False", with a capital
    // letter.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"NewCall", R"({"id":"c1"})"},
        {"UpdateCall", R"({"id":"c1","s":1})"},
        {"ShowConnection", "False"},
        {"ShowError", R"({"popup":true})"},
    };
    // A set, because the order in which the four messages arrive is not part of the check. A
    // message sent twice would collapse into one entry and leave another missing, so it still
    // fails.
    std::set<std::pair<std::string, std::string>> got;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto message = Await(received_->Next(i));
        // Exactly class, function and args. The key is "args" in this direction, whereas the
        // companion's own messages use "arg".
        EXPECT_EQ(message.Size(), 3U);
        EXPECT_EQ(message.Find("class")->AsString(), "HandsfreeUi");
        got.insert({message.Find("function")->AsString(), message.Find("args")->AsString()});
    }
    EXPECT_EQ(got, (std::set<std::pair<std::string, std::string>>(expected.begin(), expected.end())));
    EXPECT_TRUE(Logged("callId=c1, status=Ringing"));
    EXPECT_TRUE(Logged("show=False"));
    EXPECT_TRUE(Logged("popup=True, title=$T, text=$X"));

    proxy_->SetPipe(nullptr);
    Await(proxy_->UpdateUi("NoResult", "x"));  // no pipe: nothing sent
    proxy_->SetPipe(pipe_);
    Await(proxy_->UpdateUi("NoResult", "x"));
    // The handler in SetUp answers true, and the proxy logs that as "True" followed by a space.
    Await(proxy_->UpdateUi("ShowConnection", "True"));
    EXPECT_TRUE(Logged("No result in response"));
    EXPECT_TRUE(Logged("Result of ShowConnection is True "));
}

}  // namespace
}  // namespace LinkdeckSession::Handsfree
