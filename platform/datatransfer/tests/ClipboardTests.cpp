#include <gtest/gtest.h>

#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/datatransfer/Clipboard.h"

namespace plat::datatransfer {
namespace {

// Runs `fn` on `loop` and waits for it.
template <typename F>
void OnLoop(EventLoop& loop, F fn) {
    TaskCompletionSource<bool> done;
    loop.Post([&] {
        try {
            fn();
            done.SetResult(true);
        } catch (...) {
            done.SetException(std::current_exception());
        }
    });
    (void)done.GetTask().Get();
}

TEST(ClipboardTest, ContentFromTheUiThreadIsRecordedAndReadBack) {
    ScopedClipboard scope;
    auto ui = EventLoop::Start("ui");
    OnLoop(*ui, [] {
        EXPECT_FALSE(Clipboard::GetContent()->Contains(StandardDataFormats::Text));
        auto package = std::make_shared<DataPackage>();
        package->SetText("hello");
        package->SetStorageItems({}, true);
        package->SetRequestedOperation(DataPackageOperation::Move);
        package->Properties().Title = "t";
        Clipboard::SetContent(package);
        const auto view = Clipboard::GetContent();
        EXPECT_EQ(view->GetTextAsync().Get(), "hello");
        EXPECT_TRUE(view->Contains(StandardDataFormats::StorageItems));
        EXPECT_TRUE(view->GetStorageItemsAsync().Get().empty());
        EXPECT_FALSE(view->Contains(StandardDataFormats::Bitmap));
        EXPECT_THROW((void)view->GetBitmapAsync().Get(), PlatformException);
        EXPECT_EQ(view->RequestedOperation(), DataPackageOperation::Move);
        EXPECT_EQ(view->Properties().Title, "t");

        auto other = std::make_shared<DataPackage>();
        other->SetText("from elsewhere");
        Clipboard::PutFromOtherApp(other);
        EXPECT_EQ(Clipboard::GetContent()->GetTextAsync().Get(), "from elsewhere");
        Clipboard::FailNext(static_cast<std::int32_t>(0x800401D0));
        EXPECT_THROW(Clipboard::SetContent(package), PlatformException);
        Clipboard::SetContent(package);
    });
    EXPECT_EQ(Clipboard::SetContentCalls().size(), 2U);
}

TEST(ClipboardTest, AThreadWithoutAContextIsRefused) {
    ScopedClipboard scope;
    try {
        Clipboard::SetContent(std::make_shared<DataPackage>());
        ADD_FAILURE() << "a worker thread reached the clipboard";
    } catch (const PlatformException& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.HResult()), 0x8001010EU);
    }
    EXPECT_THROW((void)Clipboard::GetContent(), PlatformException);
    EXPECT_TRUE(Clipboard::SetContentCalls().empty());
}

}  // namespace
}  // namespace plat::datatransfer
