#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "LinkdeckUniversalClient/UI/TextToastPresenter.h"
#include "plat/Clock.h"
#include "plat/notifications/InMemoryToastPlatform.h"

namespace {

using namespace std::chrono_literals;
using LinkdeckUniversalClient::UI::TextToastPresenter;
using plat::notifications::InMemoryToastPlatform;
using plat::notifications::ToastPlatform;

class TextToastPresenterTest : public ::testing::Test {
protected:
    TextToastPresenterTest() : previous_(ToastPlatform::SetCurrent(toasts_)) {}
    ~TextToastPresenterTest() override { ToastPlatform::SetCurrent(previous_); }

    const std::shared_ptr<InMemoryToastPlatform> toasts_ = std::make_shared<InMemoryToastPlatform>();
    const std::shared_ptr<plat::ManualClock> clock_ =
        std::make_shared<plat::ManualClock>(plat::WallTime{} + 1000h);

private:
    std::shared_ptr<plat::notifications::IToastPlatform> previous_;
};

TEST_F(TextToastPresenterTest, ShowsTheTextInTheSingleTextTemplateExpiringFiveSecondsOnTheClock) {
    clock_->Advance(3s);
    TextToastPresenter(clock_).Show("Saved <3> & done");
    const auto shown = toasts_->Shown();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].collectionId, "");
    EXPECT_EQ(shown[0].xml,
              R"(<toast><visual><binding template="ToastText01"><text id="1">Saved &lt;3&gt; &amp; done</text></binding></visual></toast>)");
    EXPECT_EQ(shown[0].expiration, plat::WallTime{} + 1000h + 8s);
}

TEST_F(TextToastPresenterTest, AFailingNotifierReachesTheCaller) {
    toasts_->FailNext(plat::notifications::ToastOperation::Show,
                      plat::notifications::kNotificationPlatformUnavailableHResult);
    EXPECT_THROW(TextToastPresenter(clock_).Show("x"), plat::PlatformException);
    EXPECT_TRUE(toasts_->Shown().empty());
}

}  // namespace
