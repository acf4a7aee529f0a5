/*
 * Checks toasts in both directions between native code and script, with an in-memory platform
 * installed as the current one. In one test native code raises an activation and a script listener
 * reads its data; in the other a script shows a toast and sets the badge, and the test reads both
 * back from the platform. Scripts report through done, and Outcome gives the test that text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <plat/ValueSet.h>
#include <plat/jsengine/JavaScriptEngine.h>
#include <plat/notifications/InMemoryToastPlatform.h>

#include "LinkdeckPwa/ScriptClasses.h"
#include "LinkdeckPwa/WebObjects/ToastActivator.h"
#include "Support/Loops.h"
#include "Support/ScriptEngineFixture.h"

namespace LinkdeckPwa {
namespace {

using plat::jsengine::NativeObject;
using plat::notifications::InMemoryToastPlatform;
using plat::notifications::ToastPlatform;

// Swaps the process-wide toast platform for the length of a test. The destructor puts the earlier
// one back, so later tests do not see this one.
class ToastScriptTest : public Testing::ScriptEngineFixture {
protected:
    ToastScriptTest() : ScriptEngineFixture(&RegisterScriptClasses, "LinkdeckPwa") {}
    ~ToastScriptTest() override { (void)ToastPlatform::SetCurrent(previous_); }

    // Must stay ahead of previous_, whose initialiser installs this object and keeps the platform
    // it replaced.
    std::shared_ptr<InMemoryToastPlatform> platform_ = std::make_shared<InMemoryToastPlatform>();
    std::shared_ptr<plat::notifications::IToastPlatform> previous_ = ToastPlatform::SetCurrent(platform_);
};

TEST_F(ToastScriptTest, AnActivatedListenerReadsTheToastDataAndItsUserInput) {
    const auto activator = std::make_shared<WebObjects::ToastActivator>();
    Testing::RunOn(*script_, [this, activator] {
        engine_->SetGlobalVariable("activator",
                                   engine_->CreateWindowsRuntimeObject(NativeObject::Of(activator)));
    });
    // The listener has to be attached before OnActivated is called below, or nothing would call
    // done.
    static_cast<void>(Eval(
        "activator.addEventListener('activated', e => {"
        "  const d = e.detail[0];"
        "  done([d.toastType, d.data, d.activationType, d.userInput.get('k')].join(','));"
        "});"));
    plat::ValueSet input;
    input.Insert("k", plat::Value(std::string("typed")));
    activator->OnActivated(std::make_shared<WebObjects::ToastData>(
        WebObjects::ToastType::Welcome, "try me", WebObjects::ActivationType::Mute,
        std::make_shared<WebObjects::StringDictionary>(input)));
    // Script sees the enum values as numbers: Welcome is 6 and Mute is 3. The last field is the
    // entry stored under k, read through the dictionary's get.
    EXPECT_EQ(Outcome(), "6,try me,3,typed");
}

TEST_F(ToastScriptTest, ScriptShowsAToastAndSetsTheBadgeThroughItsObjects) {
    // The badge is set only once the toast's promise is fulfilled, and done is called from the
    // badge event. A refused toast reports "failed: " instead.
    static_cast<void>(Eval(
        "const W = LinkdeckPwa.WebObjects;"
        "const made = new W.ToastData(W.ToastType.welcome, null, 1, new W.StringDictionary({}));"
        "const c = new W.GenericToastCreator();"
        "const keys = [W.GenericToastCreator.arg_ACTIVATION_TYPE, W.GenericToastCreator.arg_TOAST_TYPE,"
        "              W.GenericToastCreator.arg_DATA].join('|');"
        "const text = c.buildActivationString(W.ActivationType.activate, W.ToastType.welcome, 'a b');"
        "const u = new W.NotificationCountUpdater();"
        "u.addEventListener('notificationcountupdate', e => {"
        "  done([keys, text, made.toastType, made.data === '', e.detail[0] === u, e.detail[1]].join(','));"
        "});"
        "c.showToastV3(W.ToastType.sms, 'from-script', '<toast><visual/></toast>', true, -1, false, '')"
        "  .then(() => u.setBadgeNumber(4), err => done('failed: ' + err.message));"));
    // The space in 'a b' is escaped as %20. The two true values show that null data reads back as
    // an empty string and that the event carries the very object the script created.
    EXPECT_EQ(Outcome(),
              "activationType|toastType|data,activationType=Activate&toastType=Welcome&data=a%20b,"
              "6,true,true,4");
    EXPECT_EQ(platform_->HistoryTags(), (std::vector<std::string>{"from-script"}));
    EXPECT_EQ(platform_->BadgeValue(), "4");
}

}  // namespace
}  // namespace LinkdeckPwa
