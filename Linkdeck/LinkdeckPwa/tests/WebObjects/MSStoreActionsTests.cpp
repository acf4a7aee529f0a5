/*
 * Runs MSStoreActions against an in-memory store that the fixture installs as the default
 * StoreContext. The object under test fetches that context on first use, or earlier through
 * InitStoreContext, and then checks for updates, downloads them or asks for a rating. A download
 * stays open until the test reports progress and completes it through the store, so a test starts
 * TryUpdate, plays the store's part and then waits for the result. What went on inside is read
 * from the recorded log lines and from the store's list of calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <plat/Exception.h>
#include <plat/appmodel/LocalSettings.h>
#include <plat/appmodel/StoreContext.h>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/MSStoreActions.h"
#include "Support/Loops.h"

namespace LinkdeckPwa::WebObjects {
namespace {

using namespace std::chrono_literals;
using Brindlewave::UiCommon::level_enum;
using plat::appmodel::StorePackageUpdate;
using plat::appmodel::StorePackageUpdateState;

template <typename T>
T Finish(const plat::Task<T>& task) {
    // Throws on a timeout instead of using an assertion, so the caller does not go on to read a
    // result that is not there. A failure of the task itself comes out of Get, which the
    // EXPECT_THROW checks below rely on.
    if (!task.WaitFor(20s)) {
        throw std::runtime_error("the task did not finish");
    }
    return task.Get();
}

class MSStoreActionsTest : public ::testing::Test {
protected:
    // Members are initialized in declaration order, so store_ exists by the time it is installed
    // here, ahead of previous_. SetDefault hands back the context it replaced, which the
    // destructor puts back.
    MSStoreActionsTest() : previous_(plat::appmodel::StoreContext::SetDefault(store_)) { Rebuild(); }
    ~MSStoreActionsTest() override {
        // The object was made on the UI loop and is let go there too, while the loop still runs
        // and before the default context changes.
        Testing::RunOn(*ui_, [this] { actions_.reset(); });
        (void)plat::appmodel::StoreContext::SetDefault(previous_);
    }

    void Rebuild() {
        actions_ = Testing::RunOn(*ui_, [] { return std::make_shared<MSStoreActions>(); });
    }
    // Runs `start` on the UI loop, the way the page calls.
    template <typename F>
    auto OnUi(F start) {
        return Testing::RunOn(*ui_, start);
    }
    // Compares the level and the whole line, not a part of it: member TryUpdate with text "No
    // update available" matches just "TryUpdate() No update available".
    [[nodiscard]] bool Logged(const std::string& member, const std::string& text,
                              level_enum level = level_enum::debug) const {
        const auto lines = log_->Lines();
        return std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
            return line.level == level && line.line == member + "() " + text;
        });
    }

    Brindlewave::Testing::ScopedRecordingLogger log_;
    plat::appmodel::ScopedLocalSettings settings_;
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    std::shared_ptr<plat::appmodel::InMemoryStoreContext> store_ = std::make_shared<plat::appmodel::InMemoryStoreContext>();
    std::shared_ptr<plat::appmodel::IStoreContext> previous_;
    std::shared_ptr<MSStoreActions> actions_;
};

TEST_F(MSStoreActionsTest, TwoWaitingUpdatesAreFound) {
    store_->SetUpdates({{"app", true}, {"optional", false}});
    EXPECT_TRUE(Finish(actions_->CheckForAvailableUpdates()));
    EXPECT_TRUE(Logged("CheckForAvailableUpdates", "Found an available update"));
    // No InitStoreContext came first, so the check had to fetch the context itself.
    EXPECT_TRUE(Logged("SetStoreContextIfNeeded", "Fetching storeContext after init"));
}

TEST_F(MSStoreActionsTest, TryUpdateBeforeAnyCheckWithNothingWaitingIsOtherError) {
    const auto update = OnUi([this] { return actions_->TryUpdate(); });
    EXPECT_EQ(Finish(update), StorePackageUpdateState::OtherError);
    EXPECT_TRUE(Logged("TryUpdate", "No update available"));
    // With no earlier check TryUpdate queries by itself. The query being the sole call shows that
    // no download was requested for the empty answer.
    EXPECT_EQ(store_->Calls(), std::vector<std::string>{"GetAppAndOptionalStorePackageUpdatesAsync"});
}

TEST_F(MSStoreActionsTest, AfterAnEmptyCheckTheEmptyListIsInstalledWithoutANewCheck) {
    EXPECT_FALSE(Finish(actions_->CheckForAvailableUpdates()));
    const auto update = OnUi([this] { return actions_->TryUpdate(); });
    // The list from the check is already at hand, so the request is expected to be made by the
    // time OnUi returns, with no flush in between.
    ASSERT_TRUE(store_->LastDownload() != nullptr);
    Finish(store_->CompleteDownload(StorePackageUpdateState::Completed));
    EXPECT_EQ(Finish(update), StorePackageUpdateState::Completed);
    // One request that carries an empty list, as opposed to no request at all. An empty result of
    // a check counts as a result, hence the single query below.
    EXPECT_EQ(store_->DownloadRequests(), std::vector<std::vector<StorePackageUpdate>>{{}});
    const auto calls = store_->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetAppAndOptionalStorePackageUpdatesAsync"), 1);
    EXPECT_TRUE(Logged("TryUpdate", "Finished. Result=Completed"));
}

TEST_F(MSStoreActionsTest, ProgressReachesTheUiLoopUnscaledAndIsGatedByInvocable) {
    store_->SetUpdates({{"app", true}});
    std::vector<double> heard;
    (void)actions_->add_DownloadProgress([&](double progress) {
        EXPECT_TRUE(ui_->HasThreadAccess());
        heard.push_back(progress);
    });
    const auto update = OnUi([this] { return actions_->TryUpdate(); });
    // The check and the download request run on the UI loop before the download exists.
    while (store_->LastDownload() == nullptr) {
        // Each flush lets the loop run the steps queued so far; the download appears once the
        // query and the request have had their turns.
        Testing::Flush(*ui_);
    }
    Finish(store_->ReportProgress({"app", 0.25, 0.1}));
    Testing::Flush(*ui_);
    // Stops the event but not the log: 0.5 is logged below, while heard keeps just 0.25.
    actions_->SetIsInvocable(false);
    Finish(store_->ReportProgress({"app", 0.5, 0.2}));
    Testing::Flush(*ui_);
    Finish(store_->CompleteDownload(StorePackageUpdateState::Canceled));
    EXPECT_EQ(Finish(update), StorePackageUpdateState::Canceled);
    EXPECT_EQ(heard, std::vector<double>{0.25});
    EXPECT_TRUE(Logged("OnDownloadOperationProgress", "Download operation progress=0.25"));
    EXPECT_TRUE(Logged("OnDownloadOperationProgress", "Download operation progress=0.5"));
    EXPECT_EQ(store_->DownloadRequests(), (std::vector<std::vector<StorePackageUpdate>>{{{"app", true}}}));
}

TEST_F(MSStoreActionsTest, AFailingDownloadRequestFailsTryUpdate) {
    store_->SetUpdates({{"app", true}});
    EXPECT_TRUE(Finish(actions_->CheckForAvailableUpdates()));
    // Makes the request fail, not the earlier check, so the exception has to travel through the
    // task of TryUpdate.
    store_->FailNextDownloadRequest(-2147024891);
    const auto update = OnUi([this] { return actions_->TryUpdate(); });
    EXPECT_THROW((void)Finish(update), plat::PlatformException);
}

TEST_F(MSStoreActionsTest, ARatingCanceledByTheUserStillCompletesWithItsJson) {
    // The status and the missing error affect the log alone. The task yields the JSON even for a
    // canceled rating, and the empty optional is logged as empty text.
    store_->SetRateAndReviewAnswer({plat::appmodel::StoreRateAndReviewStatus::CanceledByUser, R"({"a":1})", std::nullopt});
    EXPECT_EQ(Finish(actions_->ShowAppRating()), R"({"a":1})");
    EXPECT_TRUE(Logged("ShowAppRating", "Fetching storeContext after init"));
    EXPECT_TRUE(Logged("ShowAppRating", "result=CanceledByUser"));
    EXPECT_TRUE(Logged("ShowAppRating", R"(extendedData={"a":1})"));
    EXPECT_TRUE(Logged("ShowAppRating", "extendedError="));
}

TEST_F(MSStoreActionsTest, LocalStoragesShareTheirValuesAndOutliveTheObject) {
    const auto first = actions_->GetLocalStorage();
    const auto second = actions_->GetLocalStorage();
    // Two separate objects over the same values: what the first writes, the second reads at once.
    EXPECT_NE(first, second);
    first->SetItem("lastPrompt", "2026-12-01");
    EXPECT_EQ(second->GetItem("lastPrompt"), "2026-12-01");
    // The old object is dropped before the new one is made, so the value can come from nowhere but
    // the settings.
    Testing::RunOn(*ui_, [this] { actions_.reset(); });
    Rebuild();
    EXPECT_EQ(actions_->GetLocalStorage()->GetItem("lastPrompt"), "2026-12-01");
}

TEST_F(MSStoreActionsTest, InitStoreContextReplacesTheContextFromThePool) {
    // Called from the test's thread, not from the UI loop. The check that follows uses this
    // context, so the line about a late fetch must be absent.
    EXPECT_TRUE(Finish(actions_->InitStoreContext()));
    EXPECT_TRUE(Logged("InitStoreContext", "Fetching storeContext"));
    EXPECT_FALSE(Finish(actions_->CheckForAvailableUpdates()));
    EXPECT_FALSE(Logged("SetStoreContextIfNeeded", "Fetching storeContext after init"));
}

TEST_F(MSStoreActionsTest, WithoutAStoreTheCheckSaysNoAndTheRestFails) {
    (void)plat::appmodel::StoreContext::SetDefault(nullptr);
    EXPECT_FALSE(Finish(actions_->CheckForAvailableUpdates()));
    // For the check a missing store is an ordinary "no", logged as an error. TryUpdate then
    // reports OtherError, but the rating has no such answer and throws.
    EXPECT_TRUE(Logged("CheckForAvailableUpdates",
                       "File not found exception - Store app is not yet available for current user", level_enum::err));
    const auto update = OnUi([this] { return actions_->TryUpdate(); });
    EXPECT_EQ(Finish(update), StorePackageUpdateState::OtherError);
    EXPECT_THROW((void)Finish(actions_->ShowAppRating()), plat::PlatformException);

    // A new object, so that nothing remembered from the checks above plays a part. It is built
    // while there is still no store and finds the one set below on first use.
    Rebuild();
    store_->FailNextQuery(-2147467259);
    (void)plat::appmodel::StoreContext::SetDefault(store_);
    // A store that is present but fails its query is not turned into false as a missing store is.
    EXPECT_THROW((void)Finish(actions_->CheckForAvailableUpdates()), plat::PlatformException);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects
