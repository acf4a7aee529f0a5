/*
 * Checks that a JsController runs start, halt and stop one after another, passes a failed start on
 * to its caller, and gives incoming messages to the processor. A fixture wires the controller to a
 * fake engine whose calls land in a journal, so a test can compare the order as a whole list.
 * Where the controller's own messages are the evidence, a recording logger is set up before the
 * fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BackgroundWork/JsContainer/JsController.h"
#include "Common/Testing/RecordingLogger.h"
#include "SessionFakes.h"

namespace {

using namespace std::chrono_literals;
using BackgroundWork::JsContainer::BackgroundMessageProcessor;
using BackgroundWork::JsContainer::JsController;
using BackgroundWork::Testing::FakeEngine;
using BackgroundWork::Testing::Journal;

// Member order matters: members are initialized top to bottom, the engine takes the journal, and
// the controller takes the engine.
struct ControllerFixture {
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>(journal);
    // No handlers: only messages of no known type reach it here.
    JsController controller{engine, std::make_shared<BackgroundMessageProcessor>(nullptr, nullptr, nullptr)};
};

// The entries are empty because the fake engine reports just their number; two of them give the
// line "engine start 2".
plat::jsengine::NativeObjectDictionary TwoObjects() {
    plat::jsengine::NativeObjectDictionary objects;
    objects.Insert("a", {});
    objects.Insert("b", {});
    return objects;
}

TEST(JsControllerTest, StartTakesTheWebObjectsAndCallsRunInOrderUnderTheLock) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    ControllerFixture fixture;
    // The hold has to be set before Start, because the fake looks for it while the start runs.
    // Without it the start would finish at once and the halt below would not be pending.
    fixture.engine->HoldStart();
    auto start = fixture.controller.Start(TwoObjects());
    auto halt = fixture.controller.Halt();
    auto stop = fixture.controller.Stop();
    // Halt and Stop wait for the start to end.
    EXPECT_EQ(fixture.journal->Lines(), std::vector<std::string>{"engine start 2"});
    EXPECT_FALSE(halt.IsCompleted());
    fixture.engine->ReleaseStart();
    // The stop was asked for last, so waiting for it covers the start and the halt queued ahead of
    // it.
    ASSERT_TRUE(stop.WaitFor(30s));
    EXPECT_NO_THROW(start.Get());
    EXPECT_NO_THROW(halt.Get());
    EXPECT_EQ(fixture.journal->Lines(), (std::vector<std::string>{"engine start 2", "engine halt", "engine stop"}));

    std::vector<std::string> pairs;
    // Other log lines are skipped, and ends_with allows for a prefix before the marker. No marker
    // is the ending of another, so a text adds at most one entry.
    for (const auto& text : log->Texts()) {
        for (const char* marker : {"starting js bridge", "js bridge started", "halting js bridge", "js bridge halted",
                                   "stopping js bridge", "js bridge stopped"}) {
            if (text.ends_with(marker)) {
                pairs.emplace_back(marker);
            }
        }
    }
    EXPECT_EQ(pairs, (std::vector<std::string>{"starting js bridge", "js bridge started", "halting js bridge",
                                               "js bridge halted", "stopping js bridge", "js bridge stopped"}));
}

TEST(JsControllerTest, AFailedStartReachesTheCallerAndFreesTheLock) {
    ControllerFixture fixture;
    fixture.engine->FailStart();
    auto start = fixture.controller.Start(TwoObjects());
    ASSERT_TRUE(start.WaitFor(30s));
    EXPECT_THROW(start.Get(), plat::InvalidOperationException);
    // A start that failed while keeping the lock would leave this stop waiting, and the 30 second
    // wait would return false.
    auto stop = fixture.controller.Stop();
    ASSERT_TRUE(stop.WaitFor(30s));
    EXPECT_NO_THROW(stop.Get());
}

TEST(JsControllerTest, OnEventHandsTheMessageToTheProcessor) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    ControllerFixture fixture;
    plat::ValueSet message;
    // The type has to be one that needs no handler, since the processor was built with three null
    // ones.
    message.Insert("__type", std::int32_t{7});
    auto handled = fixture.controller.OnEvent(message);
    ASSERT_TRUE(handled.WaitFor(30s));
    EXPECT_NO_THROW(handled.Get());
    bool processed = false;
    for (const auto& text : log->Texts()) {
        processed = processed || text.find("Processing type=7") != std::string::npos;
    }
    EXPECT_TRUE(processed);
}

}  // namespace
