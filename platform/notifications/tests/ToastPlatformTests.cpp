/*
 * Exercises the in-memory toast platform and the XML document type that toast and badge content is
 * built from, checking both results and the HRESULTs carried by exceptions. A typical test builds
 * a toast from a small XML text, shows it through a notifier, then reads back what the platform
 * recorded: the log of shown toasts, the history tags, the badge value or the collections. Fixture
 * tests talk to their own platform object directly. The last two tests go through the static
 * managers instead, so they install a platform as the process-wide current one and put the
 * previous one back at the end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "plat/Exception.h"
#include "plat/ThreadNumber.h"
#include "plat/notifications/InMemoryToastPlatform.h"
#include "plat/notifications/XmlDocument.h"

namespace {

using namespace plat::notifications;
using namespace std::chrono_literals;

// Waits up to 20 seconds, so a task that does not complete is reported as a test failure. The
// expectation is non-fatal, so Get() is still called after a timeout.
template <typename T>
T Await(const plat::Task<T>& task) {
    EXPECT_TRUE(task.WaitFor(20s));
    return task.Get();
}

// Turns a thrown plat::Exception into its HRESULT so that a failure can be compared as a number. 0
// stands for "nothing was thrown"; exceptions of other types pass through and fail the test.
std::int32_t HResultOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const plat::Exception& e) {
        return e.HResult();
    }
    return 0;
}

// The text goes into the markup unescaped, so it must already be valid XML content: a bare "<" or
// "&" would make LoadXml throw here, before the test reaches its own checks.
std::shared_ptr<ToastNotification> Toast(const std::string& tag, const std::string& text = "t") {
    XmlDocument content;
    content.LoadXml("<toast><visual><text>" + text + "</text></visual></toast>");
    auto toast = std::make_shared<ToastNotification>(content);
    toast->SetTag(tag);
    return toast;
}

TEST(XmlDocumentTest, LoadsSelectsAndEditsThroughSharedNodes) {
    XmlDocument document = BadgeUpdateManager::GetTemplateContent(BadgeTemplateType::BadgeNumber);
    EXPECT_EQ(document.GetXml(), R"(<badge value=""/>)");
    // Copied before the edit on purpose: the attribute set later through the original shows up in
    // this copy just because both refer to the same nodes.
    const XmlDocument copy = document;
    auto badge = document.SelectSingleNode("/badge");
    ASSERT_TRUE(badge.has_value());
    EXPECT_TRUE(badge->IsElement());
    badge->SetAttribute("value", "7 & <8>");
    EXPECT_EQ(copy.SelectSingleNode("/badge")->GetAttribute("value"), "7 & <8>");
    // A valid path without a match gives an empty optional, whereas the malformed path on the next
    // line throws.
    EXPECT_FALSE(document.SelectSingleNode("/toast").has_value());
    EXPECT_EQ(HResultOf([&] { (void)document.SelectSingleNode("/["); }), kInvalidArgumentHResult);
}

TEST(XmlDocumentTest, TextThatDoesNotParseFailsWithTheParseResultAndKeepsTheContent) {
    XmlDocument document;
    document.LoadXml("<toast/>");
    // All four inputs run against one document, so each round also proves that the earlier failed
    // loads left "<toast/>" in place.
    for (const std::string bad : {"<toast>", "", "plain text", "<a></b>"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(HResultOf([&] { document.LoadXml(bad); }), kXmlParseErrorHResult);
        EXPECT_EQ(document.GetXml(), "<toast/>");
    }
}

// GoogleTest constructs a new fixture object for each test, so history, collections and armed
// failures do not carry over from one test to the next.
class InMemoryToasts : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryToastPlatform> platform_ = std::make_shared<InMemoryToastPlatform>();
};

TEST_F(InMemoryToasts, ShowRecordsEveryOptionAndReplacesATagInItsHistory) {
    auto first = Toast("a", "one");
    first->SetSuppressPopup(true);
    // A fixed time rather than one relative to now, so the recorded expiration can be compared for
    // exact equality.
    first->SetExpirationTime(plat::WallTime{} + 5s);
    const auto notifier = platform_->CreateToastNotifier();
    notifier->Show(first);
    notifier->Show(Toast("b"));
    notifier->Show(Toast("a", "two"));

    // Shown() is a log and keeps all three calls, while the history holds one entry per tag: after
    // a, b, a the second "a" replaces the first and goes to the end, giving b, a.
    const auto shown = platform_->Shown();
    ASSERT_EQ(shown.size(), 3U);
    EXPECT_EQ(shown[0].collectionId, "");
    EXPECT_EQ(shown[0].tag, "a");
    EXPECT_EQ(shown[0].xml, "<toast><visual><text>one</text></visual></toast>");
    EXPECT_TRUE(shown[0].suppressPopup);
    EXPECT_EQ(shown[0].expiration, plat::WallTime{} + 5s);
    // Show does its recording on the calling thread, unlike the Dismissed event, which is raised
    // on another one.
    EXPECT_EQ(shown[0].threadNumber, plat::CurrentThreadNumber());
    EXPECT_FALSE(shown[1].expiration.has_value());
    EXPECT_EQ(platform_->HistoryTags(), (std::vector<std::string>{"b", "a"}));

    platform_->History()->Remove("b");
    // Removing a tag that is not in the history is no error and leaves the other entries alone.
    platform_->History()->Remove("unknown");
    EXPECT_EQ(platform_->HistoryTags(), (std::vector<std::string>{"a"}));
    platform_->History()->Clear();
    EXPECT_TRUE(platform_->HistoryTags().empty());
}

TEST_F(InMemoryToasts, CollectionsHaveNotifiersAndHistoriesOnlyWhileTheyExist) {
    const auto user = platform_->GetDefault();
    const auto collections = user->GetToastCollectionManager();
    // Asking for a collection that has not been saved completes normally with null instead of
    // failing.
    EXPECT_EQ(Await(user->GetToastNotifierForToastCollectionIdAsync("c1")), nullptr);
    EXPECT_EQ(Await(user->GetHistoryForToastCollectionIdAsync("c1")), nullptr);

    const ToastCollection c1{"c1", "Chats", "args", "ms-appx:///icon.png"};
    Await(collections->SaveToastCollectionAsync(c1));
    Await(collections->SaveToastCollectionAsync({"c2", "Other", "", std::nullopt}));
    EXPECT_EQ(Await(collections->FindToastCollectionAsync("c1")), c1);
    const auto notifier = Await(user->GetToastNotifierForToastCollectionIdAsync("c1"));
    ASSERT_NE(notifier, nullptr);
    notifier->Show(Toast("x"));
    EXPECT_EQ(platform_->HistoryTags("c1"), (std::vector<std::string>{"x"}));
    // The toast went to c1's history, so the default history, read without a collection id, stays
    // empty.
    EXPECT_TRUE(platform_->HistoryTags().empty());
    Await(user->GetHistoryForToastCollectionIdAsync("c1"))->Remove("x");
    EXPECT_TRUE(platform_->HistoryTags("c1").empty());

    // Puts a toast back first, so that the empty history after the removal shows that removing a
    // collection drops its toasts too.
    notifier->Show(Toast("y"));
    Await(collections->RemoveToastCollectionAsync("c1"));
    EXPECT_TRUE(platform_->HistoryTags("c1").empty());
    EXPECT_FALSE(Await(collections->FindToastCollectionAsync("c1")).has_value());
    // c2 is still saved at this point, so this call has a collection to remove.
    Await(collections->RemoveAllToastCollectionsAsync());
    EXPECT_TRUE(platform_->Collections().empty());
}

TEST_F(InMemoryToasts, AnInjectedFailureHitsTheNextCallOfItsOperationOnly) {
    const auto history = platform_->History();
    // The failure stays armed across the Remove call, is used up by the first Clear, and the
    // second Clear goes through.
    platform_->FailNext(ToastOperation::HistoryClear, kRpcServerUnavailableHResult);
    history->Remove("a");  // another operation is not affected
    EXPECT_EQ(HResultOf([&] { history->Clear(); }), kRpcServerUnavailableHResult);
    history->Clear();

    platform_->FailNext(ToastOperation::Show, kNotificationPlatformUnavailableHResult);
    const auto notifier = platform_->CreateToastNotifier();
    EXPECT_EQ(HResultOf([&] { notifier->Show(Toast("a")); }), kNotificationPlatformUnavailableHResult);
    // A Show that fails leaves no record behind.
    EXPECT_TRUE(platform_->Shown().empty());

    platform_->FailNext(ToastOperation::UpdateBadge, -1);
    auto badge = BadgeUpdateManager::GetTemplateContent(BadgeTemplateType::BadgeNumber);
    badge.SelectSingleNode("/badge")->SetAttribute("value", "3");
    const auto updater = platform_->CreateBadgeUpdaterForApplication();
    EXPECT_EQ(HResultOf([&] { updater->Update(BadgeNotification(badge)); }), -1);
    EXPECT_EQ(platform_->BadgeUpdates(), 0U);
    // The failed update was not counted, so this retry with the same content brings the count from
    // 0 to 1.
    updater->Update(BadgeNotification(badge));
    EXPECT_EQ(platform_->BadgeValue(), "3");
    EXPECT_EQ(platform_->BadgeUpdates(), 1U);
}

TEST_F(InMemoryToasts, AHeldCallDoesItsWorkButCompletesOnlyWhenReleased) {
    const auto collections = platform_->GetDefault()->GetToastCollectionManager();
    platform_->HoldNext(ToastOperation::SaveCollection);
    const auto saved = collections->SaveToastCollectionAsync({"c", "C", "", std::nullopt});
    const auto next = collections->SaveToastCollectionAsync({"d", "D", "", std::nullopt});
    EXPECT_TRUE(next.IsCompleted());  // only one call is held
    // Both collections are stored although the first save has not completed: holding delays the
    // completion, not the work.
    EXPECT_EQ(platform_->Collections().size(), 2U);
    EXPECT_FALSE(saved.IsCompleted());
    // This hold is armed while the save is still held, so the single ReleaseHeld() has to let both
    // tasks finish; otherwise an Await below would time out.
    platform_->HoldNext(ToastOperation::FindCollection);
    const auto found = collections->FindToastCollectionAsync("c");
    platform_->ReleaseHeld();
    Await(saved);
    EXPECT_EQ(Await(found)->DisplayName, "C");
}

TEST_F(InMemoryToasts, DismissRaisesOnThePlatformThreadWithTheToastAsSender) {
    auto toast = Toast("a");
    platform_->CreateToastNotifier()->Show(toast);
    std::vector<std::int32_t> threads;
    std::shared_ptr<ToastNotification> sender;
    ToastDismissalReason reason{};
    // The handler writes to locals of the test from another thread. They are read after Await on
    // the dismissal, which relies on that task completing after the handler has run.
    toast->Dismissed().Add([&](const std::shared_ptr<ToastNotification>& s, ToastDismissalReason r) {
        threads.push_back(plat::CurrentThreadNumber());
        sender = s;
        reason = r;
    });
    EXPECT_TRUE(Await(platform_->Dismiss("a", ToastDismissalReason::TimedOut)));
    // The result tells whether a matching toast was found: tag "a" is not in collection "c", and
    // "none" was not shown at all. Neither miss raises the event, hence the single entry in
    // threads.
    EXPECT_FALSE(Await(platform_->Dismiss("a", ToastDismissalReason::TimedOut, "c")));
    EXPECT_FALSE(Await(platform_->Dismiss("none", ToastDismissalReason::UserCanceled)));
    ASSERT_EQ(threads.size(), 1U);
    EXPECT_NE(threads[0], plat::CurrentThreadNumber());
    EXPECT_EQ(sender, toast);
    EXPECT_EQ(reason, ToastDismissalReason::TimedOut);

    // Fails one read of the tag; the read after it returns "a" again.
    toast->FailNextTagRead(kRpcServerUnavailableHResult);
    EXPECT_EQ(HResultOf([&] { (void)toast->Tag(); }), kRpcServerUnavailableHResult);
    EXPECT_EQ(toast->Tag(), "a");
}

TEST(ToastPlatformTest, CurrentIsReplaceableAndNeverNull) {
    const auto mine = std::make_shared<InMemoryToastPlatform>();
    // SetCurrent hands back the platform it replaces, which is what allows the test to restore it.
    const auto previous = ToastPlatform::SetCurrent(mine);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(ToastPlatform::Current(), mine);
    BadgeUpdateManager::CreateBadgeUpdaterForApplication()->Update(
        BadgeNotification(BadgeUpdateManager::GetTemplateContent(BadgeTemplateType::BadgeNumber)));
    EXPECT_EQ(mine->BadgeValue(), "");
    // Passing null does not leave the process without a platform: Current() still returns an
    // object afterwards.
    EXPECT_EQ(ToastPlatform::SetCurrent(nullptr), mine);
    EXPECT_NE(ToastPlatform::Current(), nullptr);
    // The current platform is shared by the whole process, so leaving it changed would affect
    // tests that run later.
    ToastPlatform::SetCurrent(previous);
}

TEST(ToastPlatformTest, TheSingleTextTemplateTakesEscapedTextAndShowsThroughTheCurrentPlatform) {
    const auto mine = std::make_shared<InMemoryToastPlatform>();
    const auto previous = ToastPlatform::SetCurrent(mine);
    XmlDocument content = ToastNotificationManager::GetTemplateContent(ToastTemplateType::ToastText01);
    auto text = content.SelectSingleNode("//text");
    ASSERT_TRUE(text.has_value());
    // AppendText takes plain text and the serialised XML carries the escapes: "<b>" becomes
    // "&lt;b&gt;" and "&" becomes "&amp;".
    text->AppendText("a <b> & c");
    ToastNotificationManager::CreateToastNotifier()->Show(std::make_shared<ToastNotification>(content));
    ASSERT_EQ(mine->Shown().size(), 1U);
    EXPECT_EQ(mine->Shown()[0].xml,
              R"(<toast><visual><binding template="ToastText01"><text id="1">a &lt;b&gt; &amp; c</text></binding></visual></toast>)");
    EXPECT_THROW((void)ToastNotificationManager::GetTemplateContent(static_cast<ToastTemplateType>(0)),
                 plat::ArgumentOutOfRangeException);
    // The path selects the text node created by the AppendText call above, not the element around
    // it, and a text node refuses appended text.
    EXPECT_EQ(HResultOf([&] { content.SelectSingleNode("//text/text()")->AppendText("x"); }),
              kInvalidArgumentHResult);
    ToastPlatform::SetCurrent(previous);
}

}  // namespace
