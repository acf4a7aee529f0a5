/*
 * Drives the toast creator against an in-memory platform, a manual clock and a UI event loop that
 * serves as the main dispatcher. Each call returns a task, and its body runs on the loop, one at a
 * time and in the order of arrival. Tests wait with Finish, which rethrows a task's failure, and
 * then read the platform's record, the log and the error reports. Platform faults are armed before
 * a call to see which ones the creator absorbs and which reach the caller.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <plat/Clock.h>
#include <plat/EventLoop.h>
#include <plat/Exception.h>
#include <plat/Guid.h>
#include <plat/ThreadNumber.h>
#include <plat/notifications/InMemoryToastPlatform.h>

#include "Common/Testing/RecordingErrorReporting.h"
#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/GenericToastCreator.h"
#include "Support/Loops.h"
#include "Support/MainDispatcher.h"
#include "Toasts/ToastTestSupport.h"

namespace LinkdeckPwa::WebObjects {
namespace {

using namespace std::chrono_literals;
using namespace plat::notifications;
using Brindlewave::UiCommon::level_enum;
using Testing::Finish;
using Testing::HasLine;

constexpr const char* kXml = "<toast><visual><binding template=\"ToastGeneric\"><text>hi</text>"
                             "</binding></visual></toast>";
// E_FAIL, the general COM failure. The literal does not fit a signed 32-bit integer, hence the
// cast.
constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005);

// Holds the creator and everything it reports to. Member order matters here, since later members
// are built from earlier ones.
class GenericToastCreatorTest : public ::testing::Test {
protected:
    // The defaults describe an ordinary toast: it stays in the action center, never expires (-1),
    // pops up and belongs to no collection.
    plat::Task<void> Show(const std::string& tag, bool showInActionCenter = true,
                          std::int64_t expireTime = -1, bool suppressPopup = false,
                          const std::string& collectionId = {}, const std::string& xml = kXml) {
        return creator_->ShowToastV3(ToastType::Sms, tag, xml, showInActionCenter, expireTime,
                                     suppressPopup, collectionId);
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<Brindlewave::Testing::RecordingErrorReporting> reports_ =
        std::make_shared<Brindlewave::Testing::RecordingErrorReporting>();
    Brindlewave::Testing::ScopedErrorReporter installedReports_{reports_};
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    // Comes after ui_, whose loop it refers to, so the dispatcher is uninstalled before the loop
    // is destroyed.
    Testing::ScopedMainDispatcher main_{*ui_};
    // A fixed start makes expiry times exact. It must stay above clock_, which is initialized from
    // it.
    const plat::WallTime start_ = plat::WallTime{} + 1000h;
    std::shared_ptr<plat::ManualClock> clock_ = std::make_shared<plat::ManualClock>(start_);
    std::shared_ptr<InMemoryToastPlatform> platform_ = std::make_shared<InMemoryToastPlatform>();
    std::shared_ptr<GenericToastCreator> creator_ =
        std::make_shared<GenericToastCreator>(platform_, clock_);
};

// Runs a table of option sets through one creator and compares what the platform received, what
// was logged and what was reported.
TEST_F(GenericToastCreatorTest, ShowAppliesEachOptionOnTheUiThread) {
    // Rows d and f name this collection, so it has to exist before the loop starts.
    Finish(creator_->CreateToastCollection("c1", "Chats", "", ""));
    struct Case {
        const char* tag;
        bool showInActionCenter;
        std::int64_t expireTime;
        bool suppressPopup;
        const char* collectionId;
        const char* xml;
        bool shown;
        std::optional<plat::WallTime> expiration;
        const char* line;  // the err or warn line it must leave, if any
    };
    // The expiry is in milliseconds from the clock's present: -1 sets none, 0 gives 1000h exactly
    // and 1500 gives 1000h plus 1.5 seconds. INT64_MAX cannot be added to the present, so row h
    // shows nothing. Row e names an unknown collection, and row f joins a popup-only toast with a
    // collection, which is not allowed.
    const std::vector<Case> cases = {
        {"a", true, -1, false, "", kXml, true, std::nullopt, nullptr},
        {"b", true, 0, true, "", kXml, true, plat::WallTime{} + 1000h, nullptr},
        {"c", true, 1500, false, "", kXml, true, plat::WallTime{} + 1000h + 1500ms, nullptr},
        {"d", true, -1, false, "c1", kXml, true, std::nullopt, nullptr},
        {"e", true, -1, false, "nope", kXml, false, std::nullopt,
         "ShowToastV3() collection nope doesn't exist"},
        {"f", false, -1, false, "c1", kXml, false, std::nullopt,
         "ShowToastV3() Failed to show toast. Unexpected exception: "
         "System.InvalidOperationException 'Popup only toasts should not use collections' "
         "hresult=0x:80131509"},
        {"g", true, -1, false, "", "<toast>", false, std::nullopt, nullptr},
        {"h", true, INT64_MAX, false, "", kXml, false, std::nullopt, nullptr},
    };
    // Taken on the loop itself, to be compared with the thread number the platform stored for each
    // toast.
    const auto uiThread = Testing::RunOn(*ui_, [] { return plat::CurrentThreadNumber(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto before = platform_->Shown().size();
        // Rows that show nothing must finish normally too: a failed show is visible only in the
        // log and the reports.
        EXPECT_NO_THROW(Finish(Show(c.tag, c.showInActionCenter, c.expireTime, c.suppressPopup,
                                    c.collectionId, c.xml)));
        const auto shown = platform_->Shown();
        // A row adds one toast or none. Comparing with the earlier count keeps the rows
        // independent of each other.
        ASSERT_EQ(shown.size(), before + (c.shown ? 1 : 0));
        if (c.shown) {
            EXPECT_EQ(shown.back().tag, c.tag);
            EXPECT_EQ(shown.back().collectionId, c.collectionId);
            EXPECT_EQ(shown.back().suppressPopup, c.suppressPopup);
            EXPECT_EQ(shown.back().expiration, c.expiration);
            EXPECT_EQ(shown.back().threadNumber, uiThread);
        }
        if (c.line != nullptr) {
            // An unknown collection is logged as an error and is not reported; the other row with
            // an expected line is a warning.
            EXPECT_TRUE(HasLine(*log_, c.collectionId == std::string("nope") ? level_enum::err
                                                                              : level_enum::warn,
                                c.line));
        }
    }
    // Only the three failures were reported: bad collection use, bad XML, an expiry too far.
    EXPECT_EQ(reports_->Exceptions().size(), 3U);
    // This is the line of row b, the one row with an expiry of 0. The log states the opposite of
    // the argument: suppressPopup true is written as popup=False.
    EXPECT_TRUE(HasLine(*log_, level_enum::debug,
                        "ShowToastV3() popup=False type=Sms, collectionId=, showInAC=True, "
                        "expireTime=0"));
    // The tag and the XML may hold user content, so they are looked up in the private text of the
    // log.
    EXPECT_TRUE(HasLine(*log_, level_enum::debug, std::string("tag=a, xml=") + kXml, true));
}

// Each toast shown with an empty tag gets a tag of its own, so the second does not take the place
// of the first.
TEST_F(GenericToastCreatorTest, EmptyTagsBecomeDistinctGuids) {
    Finish(Show(""));
    Finish(Show(""));
    const auto tags = platform_->HistoryTags();
    ASSERT_EQ(tags.size(), 2U);
    EXPECT_NE(tags[0], tags[1]);
    for (const auto& tag : tags) {
        // 32 hexadecimal digits and four hyphens, without braces.
        EXPECT_EQ(tag.size(), 36U);
        EXPECT_TRUE(plat::Guid::TryParse(tag).has_value()) << tag;
    }
}

// A toast kept out of the action center is removed from the history once it is dismissed, whatever
// the reason. An ordinary toast such as "keep" stays after its dismissal.
TEST_F(GenericToastCreatorTest, ADismissedPopupOnlyToastLeavesTheHistoryByItsTag) {
    Finish(Show("keep"));
    Finish(Show("popup", false));
    EXPECT_TRUE(Finish(platform_->Dismiss("keep", ToastDismissalReason::UserCanceled)));
    EXPECT_TRUE(Finish(platform_->Dismiss("popup", ToastDismissalReason::TimedOut)));
    // The removal follows the dismissal as separate work, so the test waits for the history to
    // change.
    EXPECT_TRUE(Testing::WaitForPlatform(*platform_, [&] {
        return platform_->HistoryTags() == std::vector<std::string>{"keep"};
    }));
    EXPECT_TRUE(HasLine(*log_, level_enum::debug, "RemoveToast() tag=popup, collectionId="));

    // A tag that cannot be read leaves the toast where it is.
    Finish(Show("stuck", false));
    // The dismissal handler learns what to remove by reading the tag of the toast that was
    // dismissed; this makes that read fail.
    platform_->Find("stuck")->FailNextTagRead(kRpcServerUnavailableHResult);
    EXPECT_TRUE(Finish(platform_->Dismiss("stuck", ToastDismissalReason::UserCanceled)));
    // No change of the history is expected that could be waited for, so the loop is flushed to let
    // the handler run.
    Testing::Flush(*ui_);
    EXPECT_EQ(platform_->HistoryTags(), (std::vector<std::string>{"keep", "stuck"}));
    bool logged = false;
    for (const auto& line : log_->Lines()) {
        logged |= line.level == level_enum::err &&
                  line.line.starts_with("ShowToastV3() failed fetching sender tag - not removing "
                                        "notification: System.Runtime.InteropServices.COMException");
    }
    EXPECT_TRUE(logged);
}

// An absorbed failure is reported once and the task succeeds. A failure passed on reaches the
// caller with its HResult intact and is not reported.
TEST_F(GenericToastCreatorTest, FailuresAreAbsorbedOnlyWhereTheirHResultSaysSo) {
    Finish(creator_->CreateToastCollection("c", "C", "", ""));
    using Call = std::function<plat::Task<void>()>;
    // One armed fault and the call that should meet it. The call is stored as a function so that
    // it starts only after the fault is in place.
    struct Case {
        const char* name;
        ToastOperation operation;
        std::int32_t hresult;
        Call call;
        bool fails;
        const char* warning;
    };
    // Showing a toast absorbs both codes tried here. Removing toasts absorbs the unavailable RPC
    // server but passes E_FAIL on, while creating or removing a collection passes on even the RPC
    // code.
    const std::vector<Case> cases = {
        {"show unavailable", ToastOperation::Show, kNotificationPlatformUnavailableHResult,
         [&] { return Show("s"); }, false,
         "ShowToastV3() Failed to show toast. Exception: System.Runtime.InteropServices.COMException "
         "'The notification platform refused the call.' hresult=0x:803E0105"},
        {"show other", ToastOperation::Show, kFail, [&] { return Show("s"); }, false,
         "ShowToastV3() Failed to show toast. Unexpected exception: "
         "System.Runtime.InteropServices.COMException 'The notification platform refused the "
         "call.' hresult=0x:80004005"},
        {"remove rpc", ToastOperation::HistoryRemove, kRpcServerUnavailableHResult,
         [&] { return creator_->RemoveToast("s", ""); }, false,
         "RemoveToast() Failed to remove toast. Exception: "
         "System.Runtime.InteropServices.COMException - The notification platform refused the "
         "call. HResult=-2147023174. hresult=0x:800706BA"},
        {"remove from collection rpc", ToastOperation::GetCollectionHistory,
         kRpcServerUnavailableHResult, [&] { return creator_->RemoveToast("s", "c"); }, false,
         nullptr},
        {"remove other", ToastOperation::HistoryRemove, kFail,
         [&] { return creator_->RemoveToast("s", ""); }, true, nullptr},
        {"remove all rpc", ToastOperation::HistoryClear, kRpcServerUnavailableHResult,
         [&] { return creator_->RemoveAllToasts(false); }, false,
         "RemoveAllToasts() Failed to remove all toasts. Exception: "
         "System.Runtime.InteropServices.COMException - The notification platform refused the "
         "call. HResult=-2147023174. hresult=0x:800706BA"},
        {"remove all collections other", ToastOperation::RemoveAllCollections, kFail,
         [&] { return creator_->RemoveAllToasts(true); }, true, nullptr},
        {"remove collection rpc", ToastOperation::RemoveCollection, kRpcServerUnavailableHResult,
         [&] { return creator_->RemoveToastCollection("c"); }, true, nullptr},
        {"create collection rpc", ToastOperation::FindCollection, kRpcServerUnavailableHResult,
         [&] { return creator_->CreateToastCollection("d", "D", "", ""); }, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reportsBefore = reports_->Exceptions().size();
        // Must come before c.call(), since the fault strikes the next use of that operation.
        platform_->FailNext(c.operation, c.hresult);
        if (c.fails) {
            // A try block in place of EXPECT_THROW, because the HResult of the caught exception is
            // checked as well.
            try {
                Finish(c.call());
                ADD_FAILURE() << "no failure reached the caller";
            } catch (const plat::Exception& e) {
                EXPECT_EQ(e.HResult(), c.hresult);
            }
            // The caller now owns the failure, so a report as well would count it twice.
            EXPECT_EQ(reports_->Exceptions().size(), reportsBefore);
        } else {
            EXPECT_NO_THROW(Finish(c.call()));
            EXPECT_EQ(reports_->Exceptions().size(), reportsBefore + 1);
        }
        if (c.warning != nullptr) {
            EXPECT_TRUE(HasLine(*log_, level_enum::warn, c.warning));
        }
    }
}

// Follows collections from creation to removal and checks that the app's own history is a separate
// store.
TEST_F(GenericToastCreatorTest, CollectionsAreCreatedOnceAndRemovedApartFromTheAppsHistory) {
    Finish(creator_->CreateToastCollection("c1", "Chats", "ms-appx:///Assets/chat.png", "first"));
    // The id c1 is taken, so this call changes nothing: the name stays "Chats" and the arguments
    // stay "first".
    Finish(creator_->CreateToastCollection("c1", "Renamed", "", "second"));
    // The bracket in this icon address is never closed, so it cannot be parsed. The collection is
    // created all the same, without an icon; the relative path in the next call is kept as
    // written.
    Finish(creator_->CreateToastCollection("c2", "Bad icon", "http://[::1", "x"));
    Finish(creator_->CreateToastCollection("c3", "Relative", "Assets/icon.png", "y"));
    EXPECT_EQ(platform_->Collections(),
              (std::vector<ToastCollection>{{"c1", "Chats", "first", "ms-appx:///Assets/chat.png"},
                                            {"c2", "Bad icon", "x", std::nullopt},
                                            {"c3", "Relative", "y", "Assets/icon.png"}}));
    // The line quotes the arguments of the collection already there, not the "second" that was
    // just passed.
    EXPECT_TRUE(HasLine(*log_, level_enum::debug, "collection already exists, args=first", true));

    Finish(Show("app"));
    Finish(Show("in1", true, -1, false, "c1"));
    Finish(Show("in2", true, -1, false, "c1"));
    Finish(creator_->RemoveToast("in1", "c1"));
    // Removing from a collection that does not exist succeeds and leaves the rest alone.
    Finish(creator_->RemoveToast("x", "missing"));
    EXPECT_EQ(platform_->HistoryTags("c1"), (std::vector<std::string>{"in2"}));

    Finish(creator_->RemoveToastCollection("c2"));
    // c1 and c3 remain.
    EXPECT_EQ(platform_->Collections().size(), 2U);
    // With true the collections go and the app's toast stays; with false, further down, the app's
    // history is cleared.
    Finish(creator_->RemoveAllToasts(true));
    EXPECT_TRUE(platform_->Collections().empty());
    EXPECT_EQ(platform_->HistoryTags(), (std::vector<std::string>{"app"}));
    Finish(creator_->RemoveAllToasts(false));
    EXPECT_TRUE(platform_->HistoryTags().empty());
}

// Queues many calls without waiting between them, then holds one call open, and last takes the
// dispatcher away.
TEST_F(GenericToastCreatorTest, CallsRunInArrivalOrderAndEndCanceledWithoutADispatcher) {
    std::vector<plat::Task<void>> calls;
    for (int i = 0; i < 20; ++i) {
        calls.push_back(Show(std::to_string(i)));
        if (i % 5 == 4) {
            // Runs at i = 4, 9, 14 and 19 and removes tags 2, 7, 12 and 17. Each removal finds its
            // toast only if the earlier show has already run.
            calls.push_back(creator_->RemoveToast(std::to_string(i - 2), ""));
        }
    }
    for (const auto& call : calls) {
        Finish(call);
    }
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) {
        // Leaves out the four removed tags, so 16 of the 20 remain in order.
        if (i % 5 != 2) {
            expected.push_back(std::to_string(i));
        }
    }
    EXPECT_EQ(platform_->HistoryTags(), expected);

    // A body that waits on the platform keeps the next call of the instance out until it ends.
    platform_->HoldNext(ToastOperation::FindCollection);
    const auto create = creator_->CreateToastCollection("c", "C", "", "");
    const auto show = Show("after");
    // Flushing twice also gives a turn to work that was queued during the first flush, so the
    // checks below don't pass merely because the loop was behind.
    Testing::Flush(*ui_);
    Testing::Flush(*ui_);
    EXPECT_FALSE(create.IsCompleted());
    EXPECT_FALSE(show.IsCompleted());
    // Shown() counts every toast ever shown, so the four removals do not lower it.
    EXPECT_EQ(platform_->Shown().size(), 20U);
    platform_->ReleaseHeld();
    // Once the later call has finished, the earlier one has too, so waiting for show is enough.
    Finish(show);
    EXPECT_EQ(platform_->Collections().size(), 1U);
    EXPECT_EQ(platform_->Shown().back().tag, "after");

    // Replaces the fixture's dispatcher with none until the end of the test. A call then ends as
    // canceled and does not wait forever.
    const Testing::ScopedMainDispatcher none(nullptr);
    EXPECT_THROW(Finish(Show("lost")), plat::OperationCanceledException);
}

TEST(GenericToastCreatorStaticsTest, KeysAndActivationStringsMatchTheActivationRouting) {
    EXPECT_EQ(GenericToastCreator::ARG_ACTIVATION_TYPE(), "activationType");
    EXPECT_EQ(GenericToastCreator::ARG_DATA(), "data");
    EXPECT_EQ(GenericToastCreator::ARG_TOAST_TYPE(), "toastType");
    auto creator = std::make_shared<GenericToastCreator>(std::make_shared<InMemoryToastPlatform>(),
                                                         std::make_shared<plat::ManualClock>());
    // Missing data still writes the key, with nothing after the equals sign, so the string has the
    // same three keys each time.
    EXPECT_EQ(creator->BuildActivationString(ActivationType::Activate, ToastType::Share, std::nullopt),
              "activationType=Activate&toastType=Share&data=");
    // The data is percent-encoded: the space becomes %20 and the ampersand %26. A bare ampersand
    // would start another argument.
    EXPECT_EQ(creator->BuildActivationString(ActivationType::Reply, ToastType::Sms, "a b&c"),
              "activationType=Reply&toastType=Sms&data=a%20b%26c");
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects
