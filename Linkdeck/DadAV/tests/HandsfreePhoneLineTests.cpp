/*
 * Tests how the phone line object finds its line, dials, lists calls and switches text replies on
 * a simulated platform. GetLine starts a search that goes on as loop work, so tests run the loop
 * until it is idle, and move the manual clock where the outcome hangs on the time limit. The
 * simulator's journal then shows which calls reached the platform, and the log tells why a search
 * or a call came to nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/Os/WindowsVersion.h"
#include "Common/Testing/RecordingLogger.h"
#include "DadAV/HandsfreePhoneLine.h"
#include "DadAV/PhoneLineWatcherHelper.h"
#include "DadAV/Testing/HfTestSupport.h"
#include "plat/Clock.h"
#include "plat/ManualLoop.h"
#include "plat/phoneline/sim/SimPhoneLinePlatform.h"

namespace DadAV {
namespace {

using namespace std::chrono_literals;

// Packs a version 10 number into 64 bits: the major part from bit 48, the build from bit 16, the
// revision in the low 16 bits. Packed(19041, 546) thus compares greater than Packed(19041, 545)
// and less than Packed(19042, 0). The revision is not masked, so it must stay below 65536 or it
// would spill into the build.
std::uint64_t Packed(std::uint64_t build, std::uint64_t revision) {
    return (10ULL << 48) | (build << 16) | revision;
}

class HandsfreePhoneLineTest : public ::testing::Test {
protected:
    Testing::InlineHfThreading inlineThreading;
    // A build late enough for text replies to be switched; tests of other versions put a second
    // override on top.
    Brindlewave::Os::ScopedWindowsVersion version{Packed(19045, 0)};
    Brindlewave::Testing::ScopedRecordingLogger log;
    // The order of the members from here on matters, as they are initialized from top to bottom:
    // the store needs the loop, the simulator needs both, and the transport id and the line need
    // the simulator.
    std::shared_ptr<plat::ManualLoop> loop = plat::ManualLoop::Create();
    std::shared_ptr<plat::ManualClock> clock = std::make_shared<plat::ManualClock>();
    std::shared_ptr<plat::devices::InMemoryDeviceStore> store =
        plat::devices::InMemoryDeviceStore::Create(loop);
    std::shared_ptr<plat::phoneline::sim::SimPhoneLinePlatform> sim =
        plat::phoneline::sim::SimPhoneLinePlatform::Create({loop, store, nullptr});
    std::string transport = sim->AddTransportDevice(plat::Guid::NewGuid());
    std::shared_ptr<HandsfreePhoneLine> line = HandsfreePhoneLine::Create(sim, clock);

    // Registers the app and brings the link up, so the phone's Bluetooth line exists.
    void Connect() {
        auto device = sim->TransportDeviceFromId(transport);
        device->RegisterApp();
        sim->SetConnected(transport, true);
        loop->RunUntilIdle();
    }

    // Looks in the public and the private text of a line; a line that matches in both counts once.
    [[nodiscard]] long Logged(const std::string& part) const {
        const auto lines = log->Lines();
        return std::count_if(lines.begin(), lines.end(), [&part](const auto& logged) {
            return logged.line.find(part) != std::string::npos ||
                   logged.pii.find(part) != std::string::npos;
        });
    }

    [[nodiscard]] long Journaled(const std::string& prefix) const {
        const auto journal = sim->Journal();
        return std::count_if(journal.begin(), journal.end(), [&prefix](const std::string& entry) {
            return entry.rfind(prefix, 0) == 0;
        });
    }
};

TEST_F(HandsfreePhoneLineTest, TakesTheBluetoothLineOfThePhonesTransportDevice) {
    (void)sim->AddLine(plat::phoneline::PhoneLineTransport::Bluetooth, "another-phone");
    (void)sim->AddLine(plat::phoneline::PhoneLineTransport::Cellular, transport);
    Connect();
    const auto found = line->GetLine(transport, true);
    loop->RunUntilIdle();
    ASSERT_TRUE(found.IsCompleted());
    EXPECT_TRUE(found.Get());
    EXPECT_TRUE(line->HasLine());
    // One decoy is a Bluetooth line of another device, the other belongs to the right device but
    // is cellular. Both are turned down, so transport and device id must match together.
    EXPECT_EQ(Logged(". Wrong phone line"), 2);
    EXPECT_EQ(Logged("Phone line found"), 1);
    EXPECT_EQ(Journaled("EnableTextReply " + sim->Lines().at(0).ToString() + " true"), 1);

    const auto again = line->GetLine(transport, true);
    // No loop run is needed: a line already held is returned at once, without a new search.
    EXPECT_TRUE(again.IsCompleted() && again.Get());
    EXPECT_EQ(Logged("Phone line already found"), 1);
}

TEST_F(HandsfreePhoneLineTest, NoMatchingLineGivesNullAfterTheWait) {
    (void)sim->AddLine(plat::phoneline::PhoneLineTransport::Bluetooth, "another-phone");
    const auto found = line->GetLine(transport, false);
    // Gets the search as far as its wait before the clock moves, so the limit is measured from
    // here.
    loop->RunUntilIdle();
    // One millisecond short of the limit the search must still be open; the next millisecond ends
    // it with false.
    clock->Advance(PhoneLineWatcherHelper::kLineFoundWait - 1ms);
    loop->RunUntilIdle();
    EXPECT_FALSE(found.IsCompleted());
    clock->Advance(1ms);
    loop->RunUntilIdle();
    ASSERT_TRUE(found.IsCompleted());
    EXPECT_FALSE(found.Get());
    EXPECT_EQ(Logged("Phone line not found within timeout"), 1);
}

TEST_F(HandsfreePhoneLineTest, APlatformWithoutStoreWatcherOrEnumerationGivesNoLine) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* logged;
    };
    const std::vector<Case> cases{
        {"no store", [this] { sim->SetStoreNull(true); },
         "PhoneCallManager.RequestStoreAsync failed. Unable to get store"},
        {"no watcher", [this] { sim->SetWatcherNull(true); },
         "PhoneCallStore.RequestLineWatcher failed. Unable to get watcher"},
        {"watcher aborted", [this] { sim->AbortLineWatchers(); }, "Phone Line Enumeration failed"},
    };
    Connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The simulator is shared by the cases and keeps these settings, so the previous case has
        // to be undone.
        sim->SetStoreNull(false);
        sim->SetWatcherNull(false);
        // A new object for each case, so no state is carried over from an earlier search.
        auto phoneLine = HandsfreePhoneLine::Create(sim, clock);
        // There is nothing to abort until a watcher runs, so this case is arranged after GetLine,
        // the other two before it.
        const bool afterStart = std::string_view(c.name) == "watcher aborted";
        if (!afterStart) {
            c.arrange();
        }
        const auto found = phoneLine->GetLine(transport, false);
        // Steps the loop one item at a time, as running it until idle would deliver the
        // enumeration before the abort. The journal spans all cases, but the two before this one
        // fail before a watcher starts, so the count is still 0 here.
        if (afterStart) {
            // Aborted once started, before its enumeration is delivered.
            while (Journaled("StartLineWatcher") < 1 && loop->RunOne()) {
            }
            c.arrange();
        }
        loop->RunUntilIdle();
        ASSERT_TRUE(found.IsCompleted());
        EXPECT_FALSE(found.Get());
        EXPECT_FALSE(phoneLine->HasLine());
        // The log also spans the cases; a count of 1 shows that no other case so far has failed
        // with the same message.
        EXPECT_EQ(Logged(c.logged), 1);
    }
}

TEST_F(HandsfreePhoneLineTest, TextRepliesAreSwitchedOnlyFromTheFixedBuild) {
    struct Case {
        std::uint64_t build;
        std::uint64_t revision;
        bool switched;
    };
    // The limit is build 19041, revision 546. The build decides first: 19042.0 qualifies in spite
    // of its low revision, and 19040.9999 does not in spite of its high one.
    const std::vector<Case> cases{{19041, 545, false}, {19041, 546, true}, {19042, 0, true},
                                  {19040, 9999, false}};
    Connect();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.build) + "." + std::to_string(c.revision));
        Brindlewave::Os::ScopedWindowsVersion scoped(Packed(c.build, c.revision));
        auto phoneLine = HandsfreePhoneLine::Create(sim, clock);
        // Earlier cases have left entries in the same journal, so the difference is what counts.
        const auto before = Journaled("EnableTextReply ");
        const auto found = phoneLine->GetLine(transport, true);
        loop->RunUntilIdle();
        ASSERT_TRUE(found.IsCompleted() && found.Get());
        phoneLine->SetTextReply(false);
        // A switching build makes two entries, one from GetLine, which was given true, and one
        // from SetTextReply(false). Otherwise both requests are dropped, while the line itself is
        // still found.
        EXPECT_EQ(Journaled("EnableTextReply ") - before, c.switched ? 2 : 0);
    }
}

TEST_F(HandsfreePhoneLineTest, WithoutALineDialsAndListsNothing) {
    EXPECT_FALSE(line->Dial("+15550100", "Ann"));
    const auto dialed = line->DialWithResult("+15550100", "Ann");
    const auto calls = line->EnumCalls();
    // Without a line both tasks are complete at once, so the loop is not run.
    ASSERT_TRUE(dialed.IsCompleted() && calls.IsCompleted());
    EXPECT_FALSE(dialed.Get().has_value());
    EXPECT_FALSE(calls.Get().has_value());
    // One line for each of the three refused requests.
    EXPECT_EQ(Logged("Phone line is null!!!"), 3);
    EXPECT_EQ(Journaled("Dial "), 0);
}

TEST_F(HandsfreePhoneLineTest, DialsAndListsTheLinesCalls) {
    Connect();
    const auto found = line->GetLine(transport, false);
    loop->RunUntilIdle();
    ASSERT_TRUE(found.Get());
    EXPECT_TRUE(line->Dial("+15550100", "Ann"));
    const auto dialed = line->DialWithResult("+15550111", "Bob");
    loop->RunUntilIdle();
    ASSERT_TRUE(dialed.IsCompleted());
    ASSERT_TRUE(dialed.Get().has_value());
    EXPECT_EQ(dialed.Get()->DialCallStatus, plat::phoneline::PhoneCallOperationStatus::Succeeded);
    const auto calls = line->EnumCalls();
    loop->RunUntilIdle();
    ASSERT_TRUE(calls.IsCompleted());
    // Both dialed calls are still up, the one from Dial and the one from DialWithResult.
    EXPECT_EQ(calls.Get()->AllActivePhoneCalls.size(), 2U);
    EXPECT_EQ(Logged("GetAllActivePhoneCallsAsync returned status Succeeded, number of calls: 2"),
              1);
    // Drops the held line at once; no loop run is needed before HasLine turns false.
    line->ResetLine();
    EXPECT_FALSE(line->HasLine());
}

}  // namespace
}  // namespace DadAV
