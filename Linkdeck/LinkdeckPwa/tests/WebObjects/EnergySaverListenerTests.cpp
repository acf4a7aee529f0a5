/*
 * Checks that EnergySaverListener reports the energy saver as enabled only for the On status and
 * passes changes on to its subscribers on the UI loop. An in-memory power manager replaces the
 * current one, and changing its status starts the chain from the manager's thread to the loop and
 * on to the subscriber. Because two threads take part, the tests wait on completion sources
 * instead of reading results straight away.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include <plat/TaskCompletionSource.h>
#include <plat/appmodel/PowerManager.h>

#include "LinkdeckPwa/WebObjects/EnergySaverListener.h"
#include "Support/Loops.h"

namespace LinkdeckPwa::WebObjects {
namespace {

using plat::appmodel::EnergySaverStatus;

class EnergySaverListenerTest : public ::testing::Test {
protected:
    // power_ is declared before previous_, so it already exists when it is installed here. The
    // listener is created after that and therefore sees the in-memory manager.
    EnergySaverListenerTest() : previous_(plat::appmodel::PowerManager::SetCurrent(power_)) {
        listener_ = Testing::RunOn(*ui_, [] { return std::make_shared<EnergySaverListener>(); });
    }
    ~EnergySaverListenerTest() override {
        // The listener is released on the loop it was created on, while that loop still runs and
        // before the former manager returns.
        Testing::RunOn(*ui_, [this] { listener_.reset(); });
        (void)plat::appmodel::PowerManager::SetCurrent(previous_);
    }

    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    std::shared_ptr<plat::appmodel::InMemoryPowerManager> power_ = std::make_shared<plat::appmodel::InMemoryPowerManager>();
    std::shared_ptr<plat::appmodel::IPowerManager> previous_;
    std::shared_ptr<EnergySaverListener> listener_;
};

// Off and Disabled are different states for the manager but both read as false.
TEST_F(EnergySaverListenerTest, OnlyOnCountsAsEnabled) {
    for (const auto& [status, enabled] : std::vector<std::pair<EnergySaverStatus, bool>>{
             {EnergySaverStatus::Disabled, false}, {EnergySaverStatus::Off, false}, {EnergySaverStatus::On, true}}) {
        power_->SetEnergySaverStatus(status);
        EXPECT_EQ(listener_->IsEnergySaverEnabled(), enabled);
    }
}

TEST_F(EnergySaverListenerTest, AChangeIsReadOnlyForAListenerAndRaisedOnTheUiLoop) {
    plat::TaskCompletionSource<bool> marker;
    // The change is raised on the manager's thread, after the listener's own handler; this
    // later post shows the listener's has run. Subscribed before the change, or it can be missed.
    power_->EnergySaverStatusChanged().Add([this, marker] { ui_->Post([marker] { marker.TrySetResult(true); }); });
    power_->SetEnergySaverStatus(EnergySaverStatus::On);
    ASSERT_TRUE(marker.GetTask().WaitFor(std::chrono::seconds(20)));
    // Lets the loop finish whatever is still queued, so the read count below is taken after the
    // listener has handled the change.
    Testing::Flush(*ui_);
    // The change alone must not query the manager's status. The read happens only when a caller
    // asks, as on the next line.
    EXPECT_EQ(power_->StatusReads(), 0U);
    EXPECT_TRUE(listener_->IsEnergySaverEnabled());

    // Subscribed only after the switch to On has been handled, so the first value it hears is the
    // one from the switch to Off.
    plat::TaskCompletionSource<bool> heard;
    const auto uiThread = Testing::ThreadOf(*ui_);
    (void)listener_->add_EnergySaverChanged([heard, uiThread](bool on) {
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
        heard.TrySetResult(on);
    });
    power_->SetEnergySaverStatus(EnergySaverStatus::Off);
    ASSERT_TRUE(heard.GetTask().WaitFor(std::chrono::seconds(20)));
    EXPECT_FALSE(heard.GetTask().Get());
}

// Uses the platform's own manager instead of the in-memory one, so it needs neither loop nor
// fixture.
TEST(EnergySaverLinuxTest, TheLinuxManagerIsAlwaysDisabled) {
    plat::appmodel::LinuxPowerManager power;
    EXPECT_EQ(power.Status(), EnergySaverStatus::Disabled);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects
