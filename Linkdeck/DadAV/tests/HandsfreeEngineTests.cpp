/*
 * Runs the hands-free engine against a simulated phone: one test follows an incoming call from
 * ring to hang-up, the other checks that a text-reply switch reaches the phone line. Both bring
 * the engine to READY, act through the simulated line or the device, and drain pending work before
 * they look at the result. The call test clears its recorders between steps, so a comparison
 * covers the events of one step.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Common/Testing/RecordingLogger.h"
#include "DadAV/Testing/HfEngineRig.h"

namespace DadAV {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

class HandsfreeEngineTest : public ::testing::Test {
protected:
    [[nodiscard]] std::size_t Logged(std::string_view part) const {
        return Testing::CountLogged(log->Lines(), part);
    }

    // Declared before the engine and therefore destroyed after it, so the recorder is still in
    // place while the engine is torn down.
    Brindlewave::Testing::ScopedRecordingLogger log;
    Testing::HfEngineRig engine;
};

TEST_F(HandsfreeEngineTest, ATypicalCallFromRingToHangUp) {
    ASSERT_TRUE(engine.StartToReady());
    EXPECT_EQ(engine.rig.events.Events(),
              (Strings{"callstate IDLE", "connection READY @0"}));
    engine.rig.events.Clear();

    // Three seconds separate the ring from the start of the engine, so a StartTime taken at READY
    // would fail the comparison with ringTime.
    engine.rig.Advance(3s);
    const auto ringTime = engine.rig.clock->WallNow();
    const auto id = engine.rig.phoneLine->Ring("+15550100", "Ada");
    engine.rig.Drain();
    EXPECT_EQ(engine.rig.events.Events(), Strings{"callstate INCOMING"});
    engine.Track(id);
    ASSERT_EQ(engine.callEvents.Events(), Strings{"new " + id + " Incoming"});
    const auto info = engine.handler->Calls().at(0)->Snapshot();
    EXPECT_EQ(info.PhoneNumber, "+15550100");
    EXPECT_EQ(info.DisplayName, "Ada");
    EXPECT_EQ(info.Direction, PhoneCallDirection::Incoming);
    EXPECT_EQ(info.StartTime, ringTime);

    engine.callEvents.Clear();
    engine.Answer(id);
    EXPECT_EQ(engine.callEvents.Events(), Strings{"status " + id + " Talking"});

    engine.callEvents.Clear();
    engine.rig.phoneLine->RemoteHangUp(id);
    engine.rig.Drain();
    EXPECT_EQ(engine.callEvents.Events(), Strings{"status " + id + " Ended"});
    EXPECT_TRUE(engine.handler->Calls().empty());
    EXPECT_EQ(engine.device->ConnectionState(), PhoneConnectionState::READY);

    // The caller's number and name reach the log only privately, the call's model among them.
    std::size_t dumps = 0;
    // Scanned at the end, so the lines of start, ring, answer and hang-up are all covered.
    for (const auto& line : log->Lines()) {
        EXPECT_EQ(line.line.find("+15550100"), std::string::npos) << line.line;
        EXPECT_EQ(line.line.find("Ada"), std::string::npos) << line.line;
        if (line.is_private && line.pii.find("\"PhoneNumber\":\"+15550100\"") != std::string::npos) {
            ++dumps;
        }
    }
    EXPECT_GE(dumps, 3U);
}

TEST_F(HandsfreeEngineTest, TextRepliesAreSwitchedOnTheCurrentLine) {
    ASSERT_TRUE(engine.StartToReady());
    const auto line = engine.rig.phoneLine->Lines().at(0).ToString();
    (void)engine.OnHf([this]() -> plat::Task<void> {
        engine.device->EnableRejectWithSms(true);
        return plat::CompletedTask();
    });
    engine.rig.Drain();
    // Comparing the last entry ties the check to this switch, whatever start-up wrote to the
    // journal before.
    const auto journal = engine.rig.phoneLine->Journal();
    EXPECT_EQ(journal.back(), "EnableTextReply " + line + " true");
}

}  // namespace
}  // namespace DadAV
