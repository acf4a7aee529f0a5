#include <gtest/gtest.h>

#include "Common/Testing/RecordingLogger.h"
#include "CommonUniversal/Threading/CoreThreadDispatcher.h"
#include "LinkdeckPwa/WebObjects/ExternalAppCommunication/ShareOperationDelegator.h"
#include "Support/DiskFiles.h"
#include "Support/MainDispatcher.h"
#include "Support/TempFolder.h"
#include "plat/ManualLoop.h"
#include "plat/storage/StorageEnvironment.h"

namespace LinkdeckPwa::WebObjects::ExternalAppCommunication {
namespace {

using plat::datatransfer::DataPackage;
using plat::datatransfer::DataTransferManager;
using plat::datatransfer::ShareOperation;

class ShareTest : public ::testing::Test {
protected:
    ShareTest() {
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            Testing::WriteText(otherApp_.Path() / name, name);
        std::filesystem::create_directories(otherApp_.Path() / "album");
        DataTransferManager::ResetShared();
    }
    ~ShareTest() override { DataTransferManager::ResetShared(); }

    std::shared_ptr<ShareOperation> Share(std::initializer_list<const char*> names) {
        const auto folder = plat::storage::StorageFolder::OpenTrusted(otherApp_.Path());
        plat::datatransfer::StorageItemList items;
        for (const char* name : names)
            items.push_back(Testing::Await(folder->TryGetItemAsync(name)));
        DataPackage package;
        package.SetStorageItems(items);
        return std::make_shared<ShareOperation>(package.GetView());
    }

    static std::vector<std::string> Names(
        const std::vector<std::shared_ptr<Disk::StorageItemWrapper>>& files) {
        std::vector<std::string> names;
        for (const auto& file : files) names.push_back(file->Name());
        return names;
    }

    Testing::TempFolder dataRoot_;
    Testing::TempFolder otherApp_;
    plat::storage::ScopedStorageEnvironment storage_{dataRoot_.Path()};
    Brindlewave::Testing::ScopedRecordingLogger log_;
    std::shared_ptr<plat::ManualLoop> loop_ = plat::ManualLoop::Create();
    plat::SyncContextScope onUi_{loop_};
    Testing::ScopedMainDispatcher main_{
        std::make_shared<Brindlewave::Threading::CoreThreadDispatcher>(
            std::make_shared<plat::ui::CoreDispatcher>(loop_))};
};

TEST_F(ShareTest, SharedFilesWaitOldestFirstAndFoldersAreLeftOut) {
    const auto delegator = std::make_shared<ShareOperationDelegator>();
    int ready = 0;
    (void)delegator->OnShareOperation.Add([&] { ++ready; });
    Testing::Await(delegator->InvokeShareOperationEvent(Share({"a.jpg", "album", "b.jpg"})));
    const auto lines = log_->Lines();
    std::vector<std::string> adding;
    for (const auto& line : lines) {
        if (line.is_private && line.pii.starts_with("running, ")) adding.push_back(line.pii);
    }
    EXPECT_EQ(adding,
              (std::vector<std::string>{"running, adding: a.jpg", "running, NOT adding: album",
                                        "running, adding: b.jpg"}));
    Testing::Await(delegator->InvokeShareOperationEvent(Share({"c.jpg"})));
    EXPECT_EQ(ready, 0);  // raised on the main dispatcher
    (void)loop_->RunUntilIdle();
    EXPECT_EQ(ready, 2);
    EXPECT_TRUE(delegator->HasPendingShare());
    EXPECT_EQ(Names(delegator->DequeuePendingFiles()),
              (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_TRUE(delegator->DequeuePendingFiles().empty());
    EXPECT_FALSE(delegator->HasPendingShare());
    // What was shared is the app's to reach by path.
    EXPECT_NO_THROW((void)Testing::Await(
        plat::storage::StorageFile::GetFileFromPathAsync((otherApp_.Path() / "c.jpg").string())));
}

TEST_F(ShareTest, AShareWhoseItemsCannotBeReadFailsAndAddsNothing) {
    const auto delegator = std::make_shared<ShareOperationDelegator>();
    DataPackage package;
    package.FailStorageItemsWith(static_cast<std::int32_t>(0x80004005));
    auto failed =
        delegator->InvokeShareOperationEvent(std::make_shared<ShareOperation>(package.GetView()));
    EXPECT_THROW(Testing::Await(failed), plat::PlatformException);
    EXPECT_FALSE(delegator->HasPendingShare());
}

TEST_F(ShareTest, TheShareUiGetsWhatThePageGave) {
    const auto provider = ExternalShareProvider::Create();
    const auto file = Testing::FileAt([&] {
        Testing::WriteText(dataRoot_.Path() / "LocalState" / "n.txt", "note");
        return dataRoot_.Path() / "LocalState" / "n.txt";
    }());
    provider->ShowShareUI("T", "D", "");
    provider->ShareFiles("T2", "D2", "hello", {file});
    EXPECT_TRUE(DataTransferManager::SharedPackages().empty());  // posted to the UI thread
    (void)loop_->RunUntilIdle();
    const auto shared = DataTransferManager::SharedPackages();
    ASSERT_EQ(shared.size(), 2U);
    EXPECT_EQ(shared[0]->Properties().Title, "T");
    EXPECT_EQ(shared[0]->Properties().Description, "D");
    EXPECT_FALSE(shared[0]->Contains(plat::datatransfer::StandardDataFormats::Text));
    EXPECT_FALSE(shared[0]->Contains(plat::datatransfer::StandardDataFormats::StorageItems));
    EXPECT_EQ(Testing::Await(shared[1]->GetTextAsync()), "hello");
    EXPECT_TRUE(shared[1]->StorageItemsReadOnly());
    ASSERT_EQ(Testing::Await(shared[1]->GetStorageItemsAsync()).size(), 1U);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::ExternalAppCommunication
