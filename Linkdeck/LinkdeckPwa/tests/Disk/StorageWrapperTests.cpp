// The file and folder wrappers over a real data root.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../../../../platform/appmodel/tests/TempFolder.h"
#include "LinkdeckPwa/WebObjects/Disk/StorageItemWrapper.h"
#include "plat/Exception.h"
#include "plat/storage/StorageEnvironment.h"

namespace LinkdeckPwa::WebObjects::Disk {
namespace {

namespace fs = std::filesystem;
using plat::storage::StorageOperation;

// The literal is too large for a signed 32-bit integer, so the cast keeps the bit pattern and
// gives a negative value.
constexpr std::int32_t kAccessDenied = static_cast<std::int32_t>(0x80070005);
constexpr std::int32_t kDiskFull = static_cast<std::int32_t>(0x80070070);

class StorageWrapperTest : public ::testing::Test {
protected:
    // The local folder is requested before the file is written, because std::ofstream doesn't
    // create missing directories. Each byte is the digit of its own offset, so a wrong range is
    // visible in the text that comes back.
    StorageWrapperTest() : scope_(temp_.Path() / "data") {
        folder_ = plat::storage::ApplicationDataFolders::LocalFolder();
        std::ofstream(temp_.Path() / "data" / "LocalState" / "ten.bin", std::ios::binary) << "0123456789";
        wrapper_ = StorageItemWrapper::CreateStorageItemWrapper(folder_->GetFileAsync("ten.bin").Get());
    }
    [[nodiscard]] fs::path Local() const { return temp_.Path() / "data" / "LocalState"; }

    plat::appmodel::testing::TempFolder temp_;
    plat::storage::ScopedStorageEnvironment scope_;
    std::shared_ptr<plat::storage::StorageFolder> folder_;
    std::shared_ptr<StorageItemWrapper> wrapper_;
};

TEST_F(StorageWrapperTest, ReadRanges) {
    wrapper_->Open().Get();
    struct Case {
        std::int64_t start;
        std::int64_t end;
        std::string bytes;
    };
    // Both ends are inclusive, so 2..4 gives three bytes and 5..5 gives one. An end past the file
    // is cut back, and a start right at its length gives an empty result, not an error. The last
    // case ends at the largest 64-bit value, where computing end + 1 would overflow.
    for (const auto& c : std::vector<Case>{{0, 99, "0123456789"}, {5, 5, "5"}, {2, 4, "234"}, {10, 20, ""},
                                           {9, std::numeric_limits<std::int64_t>::max(), "9"}}) {
        SCOPED_TRACE(c.start);
        const auto result = wrapper_->Read(c.start, c.end).Get();
        EXPECT_EQ(result->Size(), c.bytes.size());
        EXPECT_EQ(std::string(result->Buffer().begin(), result->Buffer().end()), c.bytes);
        EXPECT_FALSE(result->IsIcon());
    }
    // A negative start and an end before the start are refused, unlike a range that merely runs
    // past the file.
    for (const auto& [start, end] : std::vector<std::pair<std::int64_t, std::int64_t>>{{-1, 3}, {5, 4}}) {
        EXPECT_THROW(wrapper_->Read(start, end).Get(), plat::ArgumentOutOfRangeException) << start << ".." << end;
    }
}

TEST_F(StorageWrapperTest, OpenAndCloseCount) {
    EXPECT_THROW(wrapper_->Read(0, 1).Get(), plat::InvalidOperationException);
    wrapper_->Open().Get();
    // Opens are counted: two Opens and one Close leave the count at 1, so the next read still
    // works. The second Close brings it to 0 and reads fail again.
    wrapper_->Open().Get();
    wrapper_->Close();
    EXPECT_EQ(wrapper_->Read(0, 0).Get()->Size(), 1u);
    wrapper_->Close();
    EXPECT_THROW(wrapper_->Read(0, 1).Get(), plat::InvalidOperationException);
    // Were the count to drop to -1 here, the later successful Open would only bring it back to 0,
    // and the read after it would fail.
    wrapper_->Close();  // unmatched: ignored

    // The failure applies to one operation only, so the Open after it goes through.
    scope_.Environment().FailNext(StorageOperation::Open, kAccessDenied);
    EXPECT_THROW(wrapper_->Open().Get(), plat::UnauthorizedAccessException);
    wrapper_->Open().Get();  // the failed Open left no count behind
    EXPECT_EQ(wrapper_->Read(0, 99).Get()->Size(), 10u);
    wrapper_->Close();
}

TEST_F(StorageWrapperTest, CloseDuringReadsLetsThemFinish) {
    wrapper_->Open().Get();
    std::vector<plat::Task<std::shared_ptr<ReadFromDiskResult>>> reads;
    // Reads start at offsets 0 to 9 and then again from 0, each running to the last byte. For i =
    // 13 the range is 3..9, which gives 7 bytes.
    for (int i = 0; i < 16; ++i) reads.push_back(wrapper_->Read(i % 10, 9));
    // Closes the only Open while the tasks may still be running. Reads started before it must
    // return their full data.
    wrapper_->Close();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(reads[static_cast<std::size_t>(i)].Get()->Size(), 10u - i % 10);
}

TEST_F(StorageWrapperTest, SizeHiddenAndAWrapperAroundNoFile) {
    EXPECT_EQ(wrapper_->GetFileSize().Get(), 10u);
    EXPECT_FALSE(wrapper_->IsHidden().Get());
    std::ofstream(Local() / ".dot") << "x";
    EXPECT_TRUE(StorageItemWrapper(folder_->GetFileAsync(".dot").Get()).IsHidden().Get());
    // When the properties can't be read, the answer is false rather than an exception, even for a
    // file whose name would make it hidden.
    scope_.Environment().FailNext(StorageOperation::Properties, kAccessDenied);
    EXPECT_FALSE(StorageItemWrapper(folder_->GetFileAsync(".dot").Get()).IsHidden().Get());
    EXPECT_EQ(wrapper_->Name(), "ten.bin");
    EXPECT_EQ(wrapper_->ContentType(), "application/octet-stream");

    // Wrapping null is allowed, and the single-file picker returns just such a wrapper when
    // cancelled. Callers have to check StorageFile() first, because the name, Open and Read all
    // throw.
    StorageItemWrapper none(nullptr);
    EXPECT_EQ(none.StorageFile(), nullptr);
    EXPECT_THROW((void)none.Name(), plat::NullReferenceException);
    EXPECT_THROW(none.Open().Get(), plat::NullReferenceException);
    EXPECT_THROW(none.Read(0, 1).Get(), plat::NullReferenceException);
}

TEST_F(StorageWrapperTest, MediaDimensionsOfImagesAndVideos) {
    for (const auto* name : {"tiny.png", "tiny.gif", "header.jpg"}) {
        fs::copy_file(fs::path(LINKDECKPWA_IMAGING_DATA) / name, Local() / name);
    }
    // The content isn't a video at all. The size of a clip comes from the properties set on the
    // environment, while the images are measured from real files.
    std::ofstream(Local() / "clip.mp4") << "not really a video";
    scope_.Environment().SetVideoProperties(Local() / "clip.mp4", 1280, 720);
    struct Case {
        const char* name;
        std::uint32_t width;
        std::uint32_t height;
    };
    for (const auto& c : {Case{"tiny.png", 4, 3}, Case{"tiny.gif", 5, 2}, Case{"header.jpg", 7, 5},
                          Case{"clip.mp4", 1280, 720}}) {
        SCOPED_TRACE(c.name);
        const auto size = StorageItemWrapper(folder_->GetFileAsync(c.name).Get()).GetMediaDimensions().Get();
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(size->Width(), c.width);
        EXPECT_EQ(size->Height(), c.height);
    }
    // ten.bin is neither image nor video. That gives a null size, not an error, so callers must
    // check for it.
    EXPECT_EQ(wrapper_->GetMediaDimensions().Get(), nullptr);
}

TEST_F(StorageWrapperTest, GetBufferNeedsRoomForEveryByte) {
    const ReadFromDiskResult result(3, {1, 2, 3}, false);
    // Filled with 9 so that a partial copy would show. The array has room for two of the three
    // bytes, and the call must throw before changing either.
    std::vector<std::uint8_t> shortArray(2, 9);
    EXPECT_THROW(result.GetBuffer(shortArray), plat::ArgumentException);
    EXPECT_EQ(shortArray, (std::vector<std::uint8_t>{9, 9}));
    std::vector<std::uint8_t> exact(3);
    result.GetBuffer(exact);
    EXPECT_EQ(exact, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(StorageWrapperTest, RestrictedPermissionsProbe) {
    StorageFolderWrapper folder(folder_);
    // The probe works by creating a file, as the injected failures below show. An equal count
    // before and after means it cleaned up behind itself.
    const auto before = std::distance(fs::directory_iterator(Local()), fs::directory_iterator());
    EXPECT_FALSE(folder.HasRestrictedPermissions().Get());
    EXPECT_EQ(std::distance(fs::directory_iterator(Local()), fs::directory_iterator()), before);

    scope_.Environment().FailNext(StorageOperation::CreateFile, kAccessDenied);
    EXPECT_TRUE(folder.HasRestrictedPermissions().Get());

    // Only a refusal of access counts as restricted. A full disk says nothing about permissions,
    // so it comes out as an exception instead of true.
    scope_.Environment().FailNext(StorageOperation::CreateFile, kDiskFull);
    EXPECT_THROW(folder.HasRestrictedPermissions().Get(), plat::PlatformException);
}

TEST_F(StorageWrapperTest, DeleteStorageFolderRemovesItForGood) {
    std::ofstream(Local() / "sub" / "a.txt") << "x";
    fs::create_directories(Local() / "sub");
    std::ofstream(Local() / "sub" / "a.txt") << "x";
    StorageFolderWrapper sub(folder_->GetFolderAsync("sub").Get());
    EXPECT_TRUE(sub.DeleteStorageFolder().Get());
    EXPECT_FALSE(fs::exists(Local() / "sub"));
    // The local folder itself can't be deleted through the wrapper, and the attempt throws rather
    // than returning false.
    EXPECT_THROW(StorageFolderWrapper(folder_).DeleteStorageFolder().Get(), plat::UnauthorizedAccessException);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::Disk
