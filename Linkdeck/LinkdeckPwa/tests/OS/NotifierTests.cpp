/*
 * Drives the audio, system event and focus assist objects from the companion's end of an in-memory
 * pipe, then checks what the page hears, what is logged and what state comes back. The notifier
 * fixture writes the events of both notifiers into one list, which shows their order and that a
 * message woke the right one. Messages arrive on another thread, so tests go through
 * FromCompanion, a flush or an awaited task before reading results. The fixtures install a manual
 * clock, so the repeat and timeout rules run without real waiting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <plat/Clock.h>
#include <plat/Exception.h>

#include "Common/Testing/RecordingLogger.h"
#include "CompanionPipe.h"
#include "LinkdeckPwa/WebObjects/OS/AudioStateNotifier.h"
#include "LinkdeckPwa/WebObjects/OS/FocusAssistStateProvider.h"
#include "LinkdeckPwa/WebObjects/OS/SystemEventNotifier.h"
#include "Support/Loops.h"
#include "Support/MainDispatcher.h"

namespace LinkdeckPwa::WebObjects::OS {
namespace {

using Brindlewave::Testing::ScopedRecordingLogger;
using Brindlewave::UiCommon::level_enum;
using Testing::AwaitTask;
using Testing::CompanionPipe;
using Testing::Message;

// The level must match exactly: an error line is not found by a lookup that leaves the level at
// debug. The lines are fetched once, so both iterators belong to the same list.
bool Logged(const ScopedRecordingLogger& log, const std::string& text, level_enum level = level_enum::debug) {
    const auto lines = log->Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
        return line.level == level && line.line.find(text) != std::string::npos;
    });
}

// What the page heard, in order, from whichever thread.
class Heard {
public:
    void Add(std::string what) {
        // Handlers append on the delivery thread while the test reads on its own. Items hands out
        // a copy, so callers can walk it without holding the lock.
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(what));
    }
    [[nodiscard]] std::vector<std::string> Items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> items_;
};

class NotifierTest : public ::testing::Test {
protected:
    // Turns each event into a short text, so a plugged headset becomes "headset:1" and audio state
    // 3 becomes "audio:3". The body runs after the members are built, so heard_ is ready for the
    // handlers, and the returned values are dropped because no test unsubscribes.
    NotifierTest() {
        (void)audio_->add_BtHeadsetPlugged([this](bool plugged) { heard_.Add(plugged ? "headset:1" : "headset:0"); });
        (void)audio_->add_AudioStateChanged([this](std::int32_t state) { heard_.Add("audio:" + std::to_string(state)); });
        (void)system_->add_SystemEventSleep([this] { heard_.Add("sleep"); });
        (void)system_->add_SystemEventWakeup([this] { heard_.Add("wakeup"); });
        (void)system_->add_SystemEventDeviceChange([this] { heard_.Add("device"); });
        (void)system_->add_SystemEventSessionEnd([this] { heard_.Add("session"); });
    }

    // Both notifiers listen on the same app end, so each has to pick out the messages of its own
    // class.
    void Connect(const CompanionPipe& pipe) {
        system_->SetPipe(pipe.AppEnd());
        audio_->SetPipe(pipe.AppEnd());
    }

    ScopedRecordingLogger log_;
    // Members are built in declaration order: the clock, then its installation as the default,
    // then the notifiers. Moving a notifier above these lines would build it while another clock
    // is the default.
    std::shared_ptr<plat::ManualClock> clock_ = std::make_shared<plat::ManualClock>();
    plat::ScopedDefaultClock defaultClock_{clock_};
    std::shared_ptr<SystemEventNotifier> system_ = std::make_shared<SystemEventNotifier>();
    std::shared_ptr<AudioStateNotifier> audio_ = std::make_shared<AudioStateNotifier>();
    Heard heard_;
    CompanionPipe pipe_;
};

TEST_F(NotifierTest, CompanionMessagesReachTheRightNotifier) {
    Connect(pipe_);
    EXPECT_TRUE(Logged(log_, "Pipe set"));
    struct Case {
        plat::ValueSet message;
        std::vector<std::string> heard;
        std::vector<std::string> lines;
    };
    // The class must be text and match in case: "audiostate" and 7 raise nothing. For the headset,
    // null counts as false and 1.5 as true, but a message with no value at all raises nothing.
    // Audio states accept digits as text, so "12" gives 12, while "loud" is dropped without
    // stopping later messages. An unknown event such as Volume is logged and not raised.
    const std::vector<Case> cases{
        {Message({{"class", "AudioState"}, {"event", "BtHeadsetPlugged"}, {"value", true}}),
         {"headset:1"},
         {"event=BtHeadsetPlugged, value=True", "BtHeadsetPlugged=True"}},
        {Message({{"class", "AudioState"}, {"event", "BtHeadsetPlugged"}, {"value", "false"}}), {"headset:0"}, {}},
        {Message({{"class", "AudioState"}, {"event", "BtHeadsetPlugged"}, {"value", nullptr}}), {"headset:0"}, {}},
        {Message({{"class", "AudioState"}, {"event", "AudioDevices"}, {"value", 3}}),
         {"audio:3"},
         {"Audio devices state=3"}},
        {Message({{"class", "AudioState"}, {"event", "AudioDevices"}, {"value", "12"}}), {"audio:12"}, {}},
        {Message({{"class", "AudioState"}, {"event", "Volume"}, {"value", 5}}), {}, {"event=Volume, value=5"}},
        {Message({{"class", "AudioState"}, {"event", "AudioDevices"}, {"value", "loud"}}), {}, {}},
        {Message({{"class", "AudioState"}, {"event", "BtHeadsetPlugged"}, {"value", 1.5}}), {"headset:1"}, {}},
        {Message({{"class", "AudioState"}, {"event", "BtHeadsetPlugged"}}), {}, {}},
        {Message({{"class", "AudioState"}, {"value", 1}}), {}, {}},
        {Message({{"class", "audiostate"}, {"event", "AudioDevices"}, {"value", 1}}), {}, {}},
        {Message({{"class", 7}, {"event", "AudioDevices"}, {"value", 1}}), {}, {}},
        {Message({{"event", "AudioDevices"}, {"value", 1}}), {}, {}},
        {Message({{"class", "SystemEvent"}, {"event", "sleep"}}), {"sleep"}, {}},
        {Message({{"class", "SystemEvent"}, {"event", "deviceChange"}}), {"device"}, {}},
    };
    for (const auto& c : cases) {
        // heard_ keeps growing across the cases, so only the tail added by this one is compared.
        // Before the third case it holds two items, and the check starts at index 2.
        const auto before = heard_.Items().size();
        pipe_.FromCompanion(c.message);
        const auto items = heard_.Items();
        EXPECT_EQ(std::vector<std::string>(items.begin() + static_cast<std::ptrdiff_t>(before), items.end()),
                  c.heard)
            << c.message.ToJsonString();
        for (const auto& line : c.lines) {
            EXPECT_TRUE(Logged(log_, line)) << line;
        }
    }
}

// Covers the switch on both notifiers: an event that arrives while it is off is lost for good.
TEST_F(NotifierTest, EventsAreDroppedNotQueuedWhileNotInvocable) {
    Connect(pipe_);
    audio_->SetIsInvocable(false);
    system_->SetIsInvocable(false);
    pipe_.FromCompanion(Message({{"class", "AudioState"}, {"event", "AudioDevices"}, {"value", 4}}));
    pipe_.FromCompanion(Message({{"class", "SystemEvent"}, {"event", "wakeup"}}));
    // The message is still read and logged while the switch is off; just the call to the page's
    // handlers is left out.
    EXPECT_TRUE(Logged(log_, "Audio devices state=4"));
    audio_->SetIsInvocable(true);
    system_->SetIsInvocable(true);
    pipe_.FromCompanion(Message({{"class", "SystemEvent"}, {"event", "sessionEnd"}}));
    // Neither "audio:4" nor "wakeup" turns up after the switch is back on, which shows that
    // nothing was kept for later.
    EXPECT_EQ(heard_.Items(), (std::vector<std::string>{"session"}));
}

TEST_F(NotifierTest, RepeatedSetPipeKeepsOneSubscriptionAndANewPipeReplacesIt) {
    Connect(pipe_);
    // Setting the same pipe again must not add a second subscription, or the next message would be
    // heard as "audio:1" twice.
    Connect(pipe_);
    pipe_.FromCompanion(Message({{"class", "AudioState"}, {"event", "AudioDevices"}, {"value", 1}}));
    pipe_.FromCompanion(Message({{"class", "SystemEvent"}, {"event", "deviceChange"}}));
    EXPECT_EQ(heard_.Items(), (std::vector<std::string>{"audio:1", "device"}));

    const CompanionPipe next;
    Connect(next);
    // The old pipe still delivers, but nobody listens there any more, so "audio:2" is missing from
    // the list below.
    pipe_.FromCompanion(Message({{"class", "AudioState"}, {"event", "AudioDevices"}, {"value", 2}}));
    next.FromCompanion(Message({{"class", "AudioState"}, {"event", "AudioDevices"}, {"value", 3}}));
    EXPECT_EQ(heard_.Items(), (std::vector<std::string>{"audio:1", "device", "audio:3"}));

    // An empty object detaches the notifier: it is logged and does not throw, and state 4 sent
    // afterwards leaves the count at 3.
    system_->SetPipe({});
    audio_->SetPipe({});
    EXPECT_TRUE(Logged(log_, "Pipe not set"));
    next.FromCompanion(Message({{"class", "AudioState"}, {"event", "AudioDevices"}, {"value", 4}}));
    EXPECT_EQ(heard_.Items().size(), 3U);
}

TEST_F(NotifierTest, SetPipeRefusesAnObjectThatIsNoPipe) {
    // A valid native object of the wrong type. It must be refused with an exception and not be
    // taken for the empty object that means detach.
    const auto notAPipe = plat::jsengine::NativeObject::Of(std::make_shared<FocusAssistArgs>());
    EXPECT_THROW(system_->SetPipe(notAPipe), plat::InvalidCastException);
    EXPECT_THROW(audio_->SetPipe(notAPipe), plat::InvalidCastException);
}

TEST_F(NotifierTest, ASecondRegistrarDoublesEventsAndTheParserStillDropsRepeats) {
    Connect(pipe_);
    // Subscribes a second time on the current pipe, so one message now raises its event twice.
    system_->SystemEventRegistrar();
    const auto sleep = Message({{"class", "SystemEvent"}, {"event", "sleep"}});
    pipe_.FromCompanion(sleep);
    // Traced from the first message: at 0 ms it raises two events, at 400 ms the repeat is dropped
    // and the count stays 2, and at 600 ms it is accepted again, giving 4. The dropped repeat does
    // not restart the window, since the last message comes just 200 ms after it.
    clock_->Advance(std::chrono::milliseconds(400));
    pipe_.FromCompanion(sleep);
    EXPECT_EQ(heard_.Items(), (std::vector<std::string>{"sleep", "sleep"}));
    clock_->Advance(std::chrono::milliseconds(200));
    pipe_.FromCompanion(sleep);
    EXPECT_EQ(heard_.Items().size(), 4U);
}

// Flips the switch on one thread while messages are handled on another. How many events get
// through depends on timing, so the test can check just an upper bound.
TEST_F(NotifierTest, MessagesOnThePipeThreadRaceWithTheInvocableSwitch) {
    Connect(pipe_);
    std::atomic<bool> stop{false};
    std::thread flipper([&] {
        bool on = false;
        while (!stop.load()) {
            audio_->SetIsInvocable(on);
            system_->SetIsInvocable(on);
            on = !on;
        }
    });
    for (int i = 0; i < 50; ++i) {
        pipe_.FromCompanion(Message({{"class", "AudioState"}, {"event", "AudioDevices"}, {"value", i}}));
        pipe_.FromCompanion(Message({{"class", "SystemEvent"}, {"event", "deviceChange"}}));
    }
    // The flipper loops until it sees this flag, so it has to be set before the join, which would
    // otherwise never return.
    stop.store(true);
    flipper.join();
    // 50 rounds of two messages raise at most 100 events; more would mean that some were raised
    // twice.
    EXPECT_LE(heard_.Items().size(), 100U);
}

class FocusAssistTest : public ::testing::Test {
protected:
    ScopedRecordingLogger log_;
    // As in the notifier fixture, the manual clock is installed before the provider is built. The
    // timeout test depends on moving it by hand.
    std::shared_ptr<plat::ManualClock> clock_ = std::make_shared<plat::ManualClock>();
    plat::ScopedDefaultClock defaultClock_{clock_};
    std::shared_ptr<FocusAssistStateProvider> provider_ = std::make_shared<FocusAssistStateProvider>();
    CompanionPipe pipe_;
};

TEST_F(FocusAssistTest, TheCompanionsAnswerFillsTheArgs) {
    struct Case {
        plat::ValueSet answer;
        std::int32_t profile;
        bool app;
        bool calls;
        bool profileLine;
    };
    // The defaults are profile -1 with app and calls allowed, and a field replaces its default
    // only when its type fits: the code "2" and the flag "false" are text, so both are ignored. A
    // code without a Profile name is ignored as well, as the first row shows. The profile line is
    // logged whenever the name is present, even if the code is unusable.
    const std::vector<Case> cases{
        {Message({{"ProfileCode", 1}}), -1, true, true, false},
        {Message({{"Profile", "PriorityOnly"}, {"ProfileCode", 1}, {"AppAllowed", false}}), 1, false, true, true},
        {Message({{"Profile", "AlarmsOnly"}, {"ProfileCode", "2"}, {"CallsAllowed", false}}), -1, true, false, true},
        {Message({{"Profile", "Custom"}, {"ProfileCode", 9}}), 9, true, true, true},
        {Message({{"AppAllowed", "false"}}), -1, true, true, false},
        {plat::ValueSet{}, -1, true, true, false},
    };
    plat::ValueSet current;
    // Guards current, which the test thread replaces between queries while the companion's handler
    // reads it on the thread that delivers the query.
    std::mutex mutex;
    (void)pipe_.Companion()->MessageReceived().Add(
        [&](const plat::ValueSet& query, const Brindlewave::Ipc::Respond& respond) {
            EXPECT_EQ(query, Message({{"class", "FocusAssist"}, {"function", "GetState"}}));
            std::lock_guard lock(mutex);
            (void)respond(current);
        });
    provider_->SetPipe(pipe_.AppEnd());
    for (const auto& c : cases) {
        {
            std::lock_guard lock(mutex);
            current = c.answer;
        }
        // Remembers where this case's log lines begin, because an earlier case may already have
        // logged a profile line.
        const auto before = log_->Lines().size();
        const auto args = AwaitTask(provider_->GetDetailedState());
        EXPECT_EQ(args->Profile(), c.profile) << c.answer.ToJsonString();
        EXPECT_EQ(args->AppAllowed(), c.app) << c.answer.ToJsonString();
        EXPECT_EQ(args->CallsAllowed(), c.calls) << c.answer.ToJsonString();
        const auto lines = log_->Texts();
        const bool profileLine = std::any_of(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end(),
                                             [](const std::string& l) { return l.find("profile=") != std::string::npos; });
        EXPECT_EQ(profileLine, c.profileLine) << c.answer.ToJsonString();
    }
    EXPECT_TRUE(Logged(log_, "profile=PriorityOnly, profileCode=1"));
    EXPECT_TRUE(Logged(log_, "profile=AlarmsOnly, profileCode="));
    EXPECT_TRUE(Logged(log_, "AppAllowed=True"));
}

// The state reported when nothing is known: no profile, and nothing held back.
void ExpectDefaults(const FocusAssistArgs& args) {
    EXPECT_EQ(args.Profile(), -1);
    EXPECT_TRUE(args.AppAllowed());
    EXPECT_TRUE(args.CallsAllowed());
}

// Three ways to get no state: no pipe, a send that throws and a companion that stays silent. In
// each the task completes with the defaults and an error is logged, so callers need not handle an
// exception.
TEST_F(FocusAssistTest, NoPipeAFailedSendAndNoAnswerGiveTheDefaults) {
    ExpectDefaults(*AwaitTask(provider_->GetDetailedState()));
    EXPECT_TRUE(Logged(log_, "Pipe not set", level_enum::err));

    provider_->SetPipe(pipe_.AppEnd());
    pipe_.RawApp()->FailNextSend(std::make_exception_ptr(plat::IOException("link down")));
    ExpectDefaults(*AwaitTask(provider_->GetDetailedState()));
    EXPECT_TRUE(Logged(log_, "ex=", level_enum::err));
    EXPECT_TRUE(Logged(log_, "link down", level_enum::err));

    // The companion acknowledges but never answers.
    (void)pipe_.Companion()->MessageReceived().Add([](const plat::ValueSet&, const Brindlewave::Ipc::Respond&) {});
    const auto pending = provider_->GetDetailedState();
    // Lets the query go out before the clock moves, so that the advances below are spent waiting
    // for the answer.
    AwaitTask(pipe_.RawApp()->Flush());
    // The limit is ten seconds: after 9 the task is still open, and one more completes it with the
    // defaults.
    clock_->Advance(std::chrono::seconds(9));
    EXPECT_FALSE(pending.IsCompleted());
    clock_->Advance(std::chrono::seconds(1));
    ExpectDefaults(*AwaitTask(pending));
    EXPECT_TRUE(Logged(log_, "timed out", level_enum::err));
}

TEST(AudioRefreshTest, RefreshSendsFromTheMainLoopAndLogsAFailedSend) {
    ScopedRecordingLogger log;
    auto ui = plat::EventLoop::Start("ui");
    const LinkdeckPwa::Testing::ScopedMainDispatcher main(*ui);
    const auto audio = std::make_shared<AudioStateNotifier>();
    // With no pipe set, the error is already in the log when Refresh returns, so no flush is
    // needed before the check.
    audio->Refresh();
    EXPECT_TRUE(Logged(log, "Pipe not set", level_enum::err));

    const CompanionPipe pipe;
    plat::TaskCompletionSource<plat::ValueSet> received;
    (void)pipe.Companion()->MessageReceived().Add(
        [received](const plat::ValueSet& message, const Brindlewave::Ipc::Respond&) { received.TrySetResult(message); });
    audio->SetPipe(pipe.AppEnd());
    // Refresh returns before the command is sent; the send itself happens on the UI loop.
    LinkdeckPwa::Testing::RunOn(*ui, [&] {
        // Runs on the UI loop itself, so a send posted to that loop cannot start until this
        // function has returned. That makes the empty list a firm check and not a matter of
        // timing.
        audio->Refresh();
        EXPECT_TRUE(pipe.RawApp()->Sent().empty());
    });
    EXPECT_EQ(AwaitTask(received.GetTask()), Message({{"class", "AudioState"}, {"command", "refresh"}}));

    pipe.RawApp()->FailNextSend(std::make_exception_ptr(plat::IOException("gone")));
    audio->Refresh();
    // Three steps, in this order: the first flush runs the posted send, the pipe's flush lets it
    // fail, and the second flush runs what was posted back to the loop, after which the error is
    // in the log.
    LinkdeckPwa::Testing::Flush(*ui);
    AwaitTask(pipe.RawApp()->Flush());
    LinkdeckPwa::Testing::Flush(*ui);
    EXPECT_TRUE(Logged(log, "ex=", level_enum::err));
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::OS
