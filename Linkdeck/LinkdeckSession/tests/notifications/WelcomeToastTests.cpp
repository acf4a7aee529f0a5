/*
 * Drives the welcome toast's schedule, stored answers, delayed display and XML with a manual
 * clock, an in-memory settings store and a recording creator, so no test waits for real days to
 * pass. The manager and the assertions share one settings object: the manager writes PreviousToast
 * and ToastInstances there, and the tests read or overwrite them directly. A first Due() call
 * comes before the answers, because that check stores the time from which the first interval
 * counts.
 */
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <plat/Clock.h>
#include <plat/appmodel/LocalSettings.h>

#include "Common/LocalSettings/LocalSettings.h"
#include "LinkdeckSession/Notifications/NotificationsUtils.h"
#include "LinkdeckSession/Notifications/WelcomeToast/WelcomeToast.h"
#include "NotificationFakes.h"

namespace {

using namespace std::chrono_literals;
using LinkdeckPwa::WebObjects::ActivationType;
using LinkdeckPwa::WebObjects::ToastType;
using LinkdeckSession::Notifications::NotificationsUtils;
using LinkdeckSession::Testing::RecordingToastCreator;
using namespace LinkdeckSession::Notifications::WelcomeToast;

// Replaces the string lookup. The welcome text keeps a {0} placeholder, and other names come back
// in angle brackets, so text put into the XML without escaping would break the parse.
std::string TestString(std::string_view name) {
    return name == "ToastWelcomeText" ? "Try {0}" : "<" + std::string(name) + ">";
}

class WelcomeToastTest : public testing::Test {
protected:
    WelcomeToastManager MakeManager() {
        // The intervals are days, picked by the number of answers so far: count 0 waits 1 day,
        // count 1 waits 3, count 2 waits 7, and count 3 finds no entry left.
        return WelcomeToastManager(clock_, settings_, std::vector<std::int32_t>{1, 3, 7}, [this](bool last) {
            return std::make_shared<WelcomeToastCreator>(last, toasts_, TestString);
        });
    }
    [[nodiscard]] bool Due(WelcomeToastManager& manager, bool expectNeverAgain = false) {
        // Starts as true so that the check also proves ShouldShow writes the flag; left untouched,
        // it would fail wherever false is expected.
        bool neverAgain = true;
        const bool due = manager.ShouldShow(neverAgain);
        EXPECT_EQ(neverAgain, expectNeverAgain);
        return due;
    }
    [[nodiscard]] std::uint32_t Count() { return settings_->Get<std::uint32_t>("ToastInstances", 0); }

    std::shared_ptr<plat::ManualClock> clock_ =
        std::make_shared<plat::ManualClock>(plat::WallTime(std::chrono::sys_days(std::chrono::year(2026) / 3 / 1)));
    std::shared_ptr<Brindlewave::LocalSettings::LocalSettings> settings_ =
        std::make_shared<Brindlewave::LocalSettings::LocalSettings>(
            plat::appmodel::ApplicationDataContainer::CreateInMemoryRoot()->Values());
    std::shared_ptr<RecordingToastCreator> toasts_ = std::make_shared<RecordingToastCreator>();
};

TEST_F(WelcomeToastTest, TheScheduleGrowsWithEachAnswerAndEndsAfterTheLastInterval) {
    auto manager = MakeManager();
    EXPECT_FALSE(Due(manager));  // the first check only starts the clock
    EXPECT_EQ(FromFileTime(settings_->Get<std::int64_t>("PreviousToast")), clock_->WallNow());
    // 23 h and then 1 h land exactly on the one-day interval, so the boundary itself already
    // counts as due.
    clock_->Advance(23h);
    EXPECT_FALSE(Due(manager));
    clock_->Advance(1h);
    EXPECT_TRUE(Due(manager));  // a toast ignored stays due
    EXPECT_TRUE(Due(manager));

    // The answer comes 5 h after the toast fell due, and the 3 days count from the answer. Counted
    // from the due time, the next toast would be ready 67 h after the answer, and the check at 72
    // h less a second would fail.
    clock_->Advance(5h);
    manager.OnActivated("remindMeLater");
    EXPECT_EQ(Count(), 1U);
    clock_->Advance(72h - 1s);
    EXPECT_FALSE(Due(manager));
    clock_->Advance(1s);
    EXPECT_TRUE(Due(manager));

    manager.OnActivated("remindMeLater");
    clock_->Advance(7 * 24h);
    EXPECT_TRUE(Due(manager));
    manager.OnActivated("remindMeLater");
    EXPECT_EQ(Count(), 3U);
    EXPECT_FALSE(Due(manager, /*expectNeverAgain=*/true));
}

TEST_F(WelcomeToastTest, AnswersChangeTheStoredStateAsTheyShould) {
    auto manager = MakeManager();
    (void)Due(manager);
    const auto before = settings_->Get<std::int64_t>("PreviousToast");
    manager.OnActivated("maybe");
    // An unknown answer leaves no trace: ToastInstances is not even created, and the stored time
    // stays put.
    EXPECT_EQ(settings_->Keys(), std::vector<std::string>{"PreviousToast"});
    EXPECT_EQ(settings_->Get<std::int64_t>("PreviousToast"), before);

    manager.OnActivated("neverShow");
    // 99 lies far past the three intervals, so the next check answers as it does for a used-up
    // schedule.
    EXPECT_EQ(Count(), 99U);
    EXPECT_FALSE(Due(manager, /*expectNeverAgain=*/true));

    WelcomeToastIndicator indicator(settings_);
    // The indicator is switched on first so that its being cleared by the answer can be seen.
    indicator.SetEnabled();
    EXPECT_TRUE(indicator.IsEnabled());
    manager.OnActivated("try");
    EXPECT_FALSE(indicator.IsEnabled());
    EXPECT_EQ(Count(), 100U);
}

TEST_F(WelcomeToastTest, ShowCompletesThreeSecondsLaterOnTheClockAndTheLastToastHasNoButtons) {
    auto manager = MakeManager();
    (void)Due(manager);
    clock_->Advance(24h);
    ASSERT_TRUE(Due(manager));
    auto shown = manager.Show();
    clock_->Advance(2999ms);
    EXPECT_FALSE(shown.IsCompleted());
    clock_->Advance(1ms);
    ASSERT_TRUE(shown.WaitFor(20s));
    ASSERT_EQ(toasts_->shown.size(), 1U);
    EXPECT_EQ(toasts_->shown[0].type, ToastType::Welcome);
    EXPECT_EQ(toasts_->shown[0].tag, "");
    EXPECT_EQ(toasts_->shown[0].expireTime, -1);
    EXPECT_NE(toasts_->shown[0].xml.find("<actions>"), std::string::npos);

    // Writing a count of 2 jumps to the last interval, 7 days, without giving two answers, and 8
    // days are enough to pass it.
    settings_->Set<std::uint32_t>("ToastInstances", 2);
    clock_->Advance(8 * 24h);
    ASSERT_TRUE(Due(manager));
    auto last = manager.Show();
    clock_->Advance(3s);
    ASSERT_TRUE(last.WaitFor(20s));
    ASSERT_EQ(toasts_->shown.size(), 2U);
    // The search text has no closing bracket here, so an empty or attributed actions element would
    // be found as well.
    EXPECT_EQ(toasts_->shown[1].xml.find("<actions"), std::string::npos);
}

TEST_F(WelcomeToastTest, TheToastXmlHasItsElementsInOrderAndArgumentsThatParseBack) {
    pugi::xml_document document;
    const std::string xml = WelcomeToastCreator(false, toasts_, TestString).BuildXml();
    ASSERT_TRUE(document.load_string(xml.c_str())) << xml;
    const auto toast = document.child("toast");
    EXPECT_STREQ(toast.attribute("activationType").value(), "foreground");
    std::vector<std::string> order;
    for (const auto& child : toast.child("visual").child("binding").children()) {
        order.push_back(child.name());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"text", "text", "image"}));
    const auto binding = toast.child("visual").child("binding");
    EXPECT_STREQ(binding.first_child().attribute("hint-maxLines").value(), "1");
    // The parser decodes entities, so getting the brackets back as text shows that the title was
    // escaped when written.
    EXPECT_STREQ(binding.first_child().text().get(), "<ToastWelcomeTitle>");
    EXPECT_STREQ(binding.child("image").attribute("src").value(), "ms-appx://assets/StoreLogo.png");
    EXPECT_EQ(std::string(toast.last_child().name()), "actions");

    NotificationsUtils utils;
    const auto launch = utils.ParseToastArgs(toast.attribute("launch").value(), {});
    EXPECT_EQ(launch->get_data(), "try");
    const std::vector<std::string> commands = {"try", "remindMeLater", "neverShow"};
    const std::vector<std::string> activations = {"foreground", "background", "background"};
    // Pairs each action with its expected entries. The assertion in the loop stops before a fourth
    // action could index past the vectors, and the count after the loop catches a missing one.
    std::size_t i = 0;
    for (const auto& action : toast.child("actions").children("action")) {
        ASSERT_LT(i, commands.size());
        EXPECT_EQ(action.attribute("activationType").value(), activations[i]);
        const auto parsed = utils.ParseToastArgs(action.attribute("arguments").value(), {});
        EXPECT_EQ(parsed->get_toastType(), ToastType::Welcome);
        EXPECT_EQ(parsed->get_data(), commands[i]);
        EXPECT_EQ(parsed->get_activationType(), ActivationType::Activate);
        ++i;
    }
    EXPECT_EQ(i, 3U);
}

}  // namespace
