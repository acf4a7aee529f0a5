/*
 * Drives BackgroundMessageProcessor with hand-built messages and checks which handler each one
 * reaches and whether an error is logged. Three recording handlers write text into one shared
 * Calls object, which the test reads back once the processing task has completed. The integer
 * under "__type" picks the handler: 0 for push, 1 for toast activation, 2 for phone. A table
 * covers accepted and refused messages, and a second test covers a handler that throws.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BackgroundWork/JsContainer/BackgroundMessageProcessor.h"
#include "Common/Testing/RecordingLogger.h"
#include "plat/Exception.h"

namespace {

using BackgroundWork::JsContainer::BackgroundMessageProcessor;
using plat::ValueSet;

// Every handler call, as text: "push <title>", "activation <argument> <keys>", "phone".
struct Calls {
    std::vector<std::string> seen;
    bool fail = false;
};

class PushHandler final : public LinkdeckSession::Notifications::IPushNotificationHandler {
public:
    explicit PushHandler(std::shared_ptr<Calls> calls) : calls_(std::move(calls)) {}
    plat::Task<bool> Handle(LinkdeckSession::Notifications::PushNotificationPtr notif) override {
        // Recorded before the failure check, so a failing handler still leaves one entry for the
        // test to count.
        calls_->seen.push_back("push " + notif->ToJson());
        if (calls_->fail) {
            // The co_return below makes Handle a coroutine, so this exception goes through the
            // Task's promise and not out of a plain function call.
            throw plat::InvalidOperationException("handler broke");
        }
        co_return true;
    }

private:
    std::shared_ptr<Calls> calls_;
};

class ActivationHandler final : public LinkdeckSession::Notifications::INotificationActivationHandler {
public:
    explicit ActivationHandler(std::shared_ptr<Calls> calls) : calls_(std::move(calls)) {}
    plat::Task<bool> Handle(std::string argument, ValueSet userInput) override {
        std::string keys;
        for (const auto& [key, value] : userInput) {
            // Each key brings its own leading space, so the list joins straight onto the argument:
            // "action=reply" and " reply" give "action=reply reply".
            keys += " " + key;
        }
        calls_->seen.push_back("activation " + argument + keys);
        co_return true;
    }

private:
    std::shared_ptr<Calls> calls_;
};

class Consumer final : public DadAV::IPhoneTriggerConsumer {
public:
    explicit Consumer(std::shared_ptr<Calls> calls) : calls_(std::move(calls)) {}
    DadAV::CallerInfoReceivedDelegate& CallerInfoReceived() override { return callerInfo_; }
    void OnNewCall(const std::vector<std::string>&) override { calls_->seen.push_back("new call"); }
    void OnDismissedWithMessageCall(const std::vector<std::string>&) override {}
    void OnIncomingCall(const std::string&) override {}
    void OnPhoneCallActivated() override { calls_->seen.push_back("phone"); }

private:
    std::shared_ptr<Calls> calls_;
    DadAV::CallerInfoReceivedDelegate callerInfo_;
};

struct ProcessorFixture {
    // Must stay above processor, whose initializer copies this pointer into the three handlers.
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    BackgroundMessageProcessor processor{std::make_shared<PushHandler>(calls),
                                         std::make_shared<ActivationHandler>(calls),
                                         std::make_shared<Consumer>(calls)};

    // Processes `message`; fails the test when Process throws or does not complete.
    void Process(ValueSet message) {
        auto done = processor.Process(std::move(message));
        // On a timeout ASSERT_TRUE returns from here, so Get runs only on a finished task, where
        // it brings out any failure.
        ASSERT_TRUE(done.WaitFor(std::chrono::seconds(30)));
        EXPECT_NO_THROW(done.Get());
    }
};

// Takes a Value so that a case can choose the stored type as well as the number: Int32 0 is a
// push, while Int64 0 and the text "0" reach no handler.
ValueSet Typed(plat::Value type) {
    ValueSet message;
    message.Insert("__type", std::move(type));
    return message;
}

struct Case {
    const char* name;
    ValueSet message;
    std::vector<std::string> calls;
    bool loggedError = false;
};

std::vector<Case> Cases() {
    auto push = Typed(std::int32_t{0});
    push.Insert("notification", std::string(R"({"title":"hi"})"));
    auto malformed = Typed(std::int32_t{0});
    malformed.Insert("notification", std::string("{not json"));
    auto notObject = Typed(std::int32_t{0});
    notObject.Insert("notification", std::string("[1]"));
    auto activation = Typed(std::int32_t{1});
    activation.Insert("activationData", std::string("action=reply"));
    activation.Insert("reply", std::string("see you"));
    // Built without Typed, so it carries a valid notification but no "__type"; the payload alone
    // must not select the push handler.
    ValueSet untyped;
    untyped.Insert("notification", std::string(R"({"title":"hi"})"));

    // The expected text takes the same FromJson and ToJson path as the handler's, so the
    // comparison does not depend on how ToJson lays out its output.
    const auto pushed = "push " + LinkdeckPwa::WebObjects::Push::PushNotification::FromJson(
                                      R"({"title":"hi"})")->ToJson();
    std::vector<Case> cases;
    cases.push_back({"push notification", push, {pushed}});
    cases.push_back({"toast activation gets the whole message", activation,
                     {"activation action=reply __type activationData reply"}});
    cases.push_back({"phone activation", Typed(std::int32_t{2}), {"phone"}});
    // From here to the Int64 row the type selects no handler: the message is dropped with no call
    // and no error line.
    cases.push_back({"unknown type", Typed(std::int32_t{3}), {}});
    cases.push_back({"negative type", Typed(std::int32_t{-1}), {}});
    cases.push_back({"no type", untyped, {}});
    cases.push_back({"type as text", Typed(std::string("0")), {}});
    cases.push_back({"type as Int64", Typed(std::int64_t{0}), {}});
    // The last three rows have the valid type 0 but an unusable payload: an error is logged, the
    // handler is not called, and Process still completes normally.
    cases.push_back({"malformed notification JSON", malformed, {}, true});
    cases.push_back({"notification not an object", notObject, {}, true});
    cases.push_back({"push without notification", Typed(std::int32_t{0}), {}, true});
    return cases;
}

TEST(BackgroundMessageProcessorTest, EachTypeReachesItsHandlerAndNothingElseThrows) {
    for (auto& testCase : Cases()) {
        SCOPED_TRACE(testCase.name);
        // A new logger and a new fixture for each row keep one case's lines and calls out of the
        // next.
        Brindlewave::Testing::ScopedRecordingLogger log;
        ProcessorFixture fixture;
        fixture.Process(testCase.message);
        EXPECT_EQ(fixture.calls->seen, testCase.calls);
        bool error = false;
        for (const auto& line : log->Lines()) {
            error = error || line.level == Brindlewave::UiCommon::level_enum::err;
        }
        // Compared both ways, so an unexpected error fails a quiet row just as a missing one fails
        // an error row.
        EXPECT_EQ(error, testCase.loggedError);
    }
}

TEST(BackgroundMessageProcessorTest, LogsTheTypeAndSurvivesAFailingHandler) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    ProcessorFixture fixture;
    // The handler shares this Calls object, so the flag takes effect although the processor is
    // already built.
    fixture.calls->fail = true;
    auto push = Typed(std::int32_t{0});
    push.Insert("notification", std::string(R"({"title":"hi"})"));
    fixture.Process(push);
    const auto texts = log->Texts();
    // The type must be in the first line, so the log names the message even when its handler then
    // fails.
    EXPECT_NE(texts.front().find("Processing type=0"), std::string::npos);
    EXPECT_EQ(fixture.calls->seen.size(), 1u);
    EXPECT_EQ(log->Lines().back().level, Brindlewave::UiCommon::level_enum::err);
}

}  // namespace
