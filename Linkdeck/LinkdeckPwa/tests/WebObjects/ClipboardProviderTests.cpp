/*
 * Puts text, bitmaps and copied files on a scoped clipboard as if another application had copied
 * them, then reads them back through ClipboardProvider. The provider is created on a running UI
 * loop, and its results are awaited from the test thread. Images are expected to come back as JPEG
 * and are checked with an external decoder, while file lists are checked for content and order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "LinkdeckPwa/WebObjects/ClipboardProvider.h"
#include "Support/DiskFiles.h"
#include "Support/Loops.h"
#include "Support/TempFolder.h"
#include "plat/EventLoop.h"
#include "plat/datatransfer/Clipboard.h"
#include "plat/storage/InMemoryRandomAccessStream.h"
#include "plat/storage/StorageEnvironment.h"

namespace LinkdeckPwa::WebObjects {
namespace {

using plat::datatransfer::Clipboard;
using plat::datatransfer::DataPackage;

class ClipboardProviderTest : public ::testing::Test {
protected:
    // The constructor body runs after the members are initialized, so the storage environment,
    // clipboard and loop are in place before the provider is made on the loop.
    ClipboardProviderTest() {
        provider_ = Testing::RunOn(*ui_, [] { return std::make_shared<ClipboardProvider>(); });
    }
    // Waits for the loop to finish its shutdown before the members are destroyed, so no loop work
    // can run against a provider or clipboard that is already gone.
    ~ClipboardProviderTest() override { (void)ui_->ShutdownGracefully().Get(); }

    static void CopyFromOtherApp(const std::function<void(DataPackage&)>& fill) {
        auto package = std::make_shared<DataPackage>();
        fill(*package);
        Clipboard::PutFromOtherApp(package);
    }
    static std::shared_ptr<plat::storage::RandomAccessStreamReference> Bitmap(
        std::vector<std::uint8_t> bytes) {
        return plat::storage::RandomAccessStreamReference::CreateFromStream(
            std::make_shared<plat::storage::InMemoryRandomAccessStream>(std::move(bytes)));
    }

    // Must stay ahead of storage_, which takes its path on construction. The second folder lies
    // apart from that storage root and plays the part of a place owned by another application.
    Testing::TempFolder dataRoot_;
    Testing::TempFolder otherApp_;
    plat::storage::ScopedStorageEnvironment storage_{dataRoot_.Path()};
    plat::datatransfer::ScopedClipboard clipboard_;
    std::unique_ptr<plat::EventLoop> ui_ = plat::EventLoop::Start("ui");
    std::shared_ptr<ClipboardProvider> provider_;
};

TEST_F(ClipboardProviderTest, TextOnlyGivesNoImageAndNoFiles) {
    CopyFromOtherApp([](DataPackage& p) { p.SetText("just words"); });
    EXPECT_EQ(Testing::Await(provider_->GetClipboardImage()), nullptr);
    EXPECT_TRUE(Testing::Await(provider_->GetClipboardFiles()).empty());
}

TEST_F(ClipboardProviderTest, APngScreenshotComesBackAsAJpegOfItsOwnSize) {
    // ReadText returns the raw bytes of the picture as a string, which is then copied byte by byte
    // into the bitmap stream.
    const auto png =
        Testing::ReadText(std::filesystem::path(LINKDECKPWA_IMAGING_DATA) / "tiny.png");
    CopyFromOtherApp([&](DataPackage& p) { p.SetBitmap(Bitmap({png.begin(), png.end()})); });
    const auto result = Testing::Await(provider_->GetClipboardImage());
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->IsIcon());
    Testing::WriteText(otherApp_.Path() / "pasted.jpg", "");
    {
        // GetBuffer fills memory supplied by the caller, so the vector is given its full size
        // first.
        std::vector<std::uint8_t> bytes(result->Size());
        result->GetBuffer(bytes);
        std::ofstream out(otherApp_.Path() / "pasted.jpg", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // Decoding with djpeg proves the format as well as the size, because the tool fails on data
    // that is not JPEG. Both paths are quoted for the shell.
    const auto command = std::string(LINKDECK_DJPEG) + " -pnm -outfile '" +
                         (otherApp_.Path() / "pasted.pnm").string() + "' '" +
                         (otherApp_.Path() / "pasted.jpg").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream pnm(otherApp_.Path() / "pasted.pnm", std::ios::binary);
    std::string magic;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // A PNM header starts with the format mark, the width and the height, separated by white
    // space, so three extractions are enough. P6 means a colour image in binary form; here the
    // header must give 4 by 3.
    pnm >> magic >> width >> height;
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(width, 4U);
    EXPECT_EQ(height, 3U);
}

// The bitmap is present but cannot be decoded. That must surface as an exception, unlike a
// clipboard without a bitmap, which gives a null result.
TEST_F(ClipboardProviderTest, AnUndecodableBitmapFailsTheOperation) {
    CopyFromOtherApp([](DataPackage& p) {
        p.SetBitmap(Bitmap({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'g'}));
    });
    auto image = provider_->GetClipboardImage();
    // The wait is bounded and checked first, so an operation that never ends fails the test
    // instead of blocking it in Get.
    ASSERT_TRUE(image.WaitFor(std::chrono::seconds(30)));
    EXPECT_THROW((void)image.Get(), plat::Exception);
}

TEST_F(ClipboardProviderTest, CopiedFoldersAreLeftOutAndTheFilesAreTheAppsToOpen) {
    Testing::WriteText(otherApp_.Path() / "a.txt", "a");
    Testing::WriteText(otherApp_.Path() / "b.txt", "b");
    std::filesystem::create_directories(otherApp_.Path() / "docs");
    const auto folder = plat::storage::StorageFolder::OpenTrusted(otherApp_.Path());
    // The folder sits between the two files, and the names are not in alphabetical order. The
    // expected result b.txt, a.txt therefore shows both that the folder is dropped and that the
    // copied order is kept.
    plat::datatransfer::StorageItemList items;
    for (const char* name : {"b.txt", "docs", "a.txt"})
        items.push_back(Testing::Await(folder->TryGetItemAsync(name)));
    CopyFromOtherApp([&](DataPackage& p) { p.SetStorageItems(items); });
    const auto files = Testing::Await(provider_->GetClipboardFiles());
    // Stops the test on a wrong count, because the next lines index into the list.
    ASSERT_EQ(files.size(), 2U);
    EXPECT_EQ(files[0]->Name(), "b.txt");
    EXPECT_EQ(files[1]->Name(), "a.txt");
    EXPECT_EQ(Testing::ReadText(Testing::FileAt(otherApp_.Path() / "a.txt")->Path()), "a");
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects
