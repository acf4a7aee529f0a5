// Streams over one file and the properties items report.

#include <sys/stat.h>

#include <thread>

#include "StorageTestSupport.h"
#include "plat/Exception.h"
#include "plat/TaskCombinators.h"

namespace plat::storage::testing {
namespace {

// The cast is needed because the value is above the signed 32-bit maximum.
constexpr std::int32_t kDiskFull = static_cast<std::int32_t>(0x80070070);

// Starts each test with a ten-byte file in which the digit at each offset equals the offset, so
// expected bytes can be read off directly.
class StreamTest : public StorageTest {
protected:
    void SetUp() override {
        WriteText(Local() / "ten.bin", "0123456789");
        file_ = LocalFolder()->GetFileAsync("ten.bin").Get();
    }
    std::shared_ptr<StorageFile> file_;
};

TEST_F(StreamTest, ReadsGoByOffsetAndStopAtTheEnd) {
    const auto stream = file_->OpenReadAsync().Get();
    EXPECT_EQ(stream->Size(), 10u);
    const auto middle = stream->ReadAtAsync(3, 4).Get();
    EXPECT_EQ(std::string(middle.begin(), middle.end()), "3456");
    // Only offsets 8 and 9 remain, so a request for 100 bytes gives two; starting exactly at the
    // end gives none and is no error.
    EXPECT_EQ(stream->ReadAtAsync(8, 100).Get().size(), 2u);
    EXPECT_TRUE(stream->ReadAtAsync(10, 1).Get().empty());
    // Reads by offset leave the position at 0, so this one takes bytes 0 to 5 and the next gets
    // the remaining four.
    EXPECT_EQ(stream->ReadAsync(6).Get().size(), 6u);
    EXPECT_EQ(stream->ReadAsync(6).Get().size(), 4u);
    EXPECT_EQ(stream->Position(), 10u);
    // The refusal comes from the call itself, with no Get on a task.
    EXPECT_THROW((void)stream->WriteAsync({1}), UnauthorizedAccessException);
}

TEST_F(StreamTest, UseAfterDisposeIsRefusedAndARunningReadFinishes) {
    const auto stream = file_->OpenReadAsync().Get();
    std::vector<Task<std::vector<std::uint8_t>>> reads;
    // Started but not awaited, so some may still be running when the stream is disposed.
    for (int i = 0; i < 8; ++i) reads.push_back(stream->ReadAtAsync(static_cast<std::uint64_t>(i), 2));
    stream->Dispose();
    for (int i = 0; i < 8; ++i) {
        const auto bytes = reads[static_cast<std::size_t>(i)].Get();
        // Read i covers offsets i and i + 1: for i = 7 the bytes are '7' and '8'.
        EXPECT_EQ(bytes, (std::vector<std::uint8_t>{static_cast<std::uint8_t>('0' + i), static_cast<std::uint8_t>('1' + i)}));
    }
    EXPECT_THROW((void)stream->ReadAtAsync(0, 1), ObjectDisposedException);
    EXPECT_THROW((void)stream->Size(), ObjectDisposedException);
    EXPECT_THROW((void)stream->FlushAsync(), ObjectDisposedException);
}

TEST_F(StreamTest, WritesAreInPlaceAndAFailedOneKeepsWhatCameBefore) {
    const auto stream = file_->OpenAsync(FileAccessMode::ReadWrite).Get();
    // Two bytes written at offset 2 replace "23"; the length stays ten, so nothing is inserted or
    // cut off.
    stream->Seek(2);
    EXPECT_EQ(stream->WriteAsync({'a', 'b'}).Get(), 2u);
    EXPECT_TRUE(stream->FlushAsync().Get());
    EXPECT_EQ(ReadText(Local() / "ten.bin"), "01ab456789");

    // The limit acts as a file length here: writing four bytes from offset 10 gets 'x' and 'y' in,
    // reaches 12 and fails, and those two bytes stay.
    Environment().FailWriteAfter(12);
    stream->Seek(10);
    const auto write = stream->WriteAsync({'x', 'y', 'z', 'w'});  // held while the failure is read
    try {
        (void)write.Get();
        FAIL() << "expected disk-full";
    } catch (const PlatformException& error) {
        EXPECT_EQ(error.HResult(), kDiskFull);
    }
    EXPECT_EQ(ReadText(Local() / "ten.bin"), "01ab456789xy");
}

TEST_F(StreamTest, PropertiesOfFilesAndFolders) {
    WriteText(Local() / ".hidden", "h");
    fs::create_directories(Local() / "sub");
    const auto folder = LocalFolder();
    struct Case {
        std::string name;
        std::uint32_t attributes;
    };
    // The expected attributes are 0 for a plain file, 2 for a name with a leading dot and 16 for a
    // folder.
    for (const auto& c : std::vector<Case>{{"ten.bin", 0}, {".hidden", 2}, {"sub", 16}}) {
        SCOPED_TRACE(c.name);
        const auto item = folder->TryGetItemAsync(c.name).Get();
        ASSERT_NE(item, nullptr);
        const auto values = item->RetrievePropertiesAsync({"System.FileAttributes", "System.FreeSpace", "System.Other"}).Get();
        EXPECT_EQ(std::get<std::uint32_t>(values.at("System.FileAttributes")), c.attributes);
        EXPECT_GT(std::get<std::uint64_t>(values.at("System.FreeSpace")), 0u);
        // An unknown property name is left out of the result and does not fail the request.
        EXPECT_FALSE(values.contains("System.Other"));
        struct stat info {};
        ASSERT_EQ(::stat((Local() / c.name).c_str(), &info), 0);
        std::ostringstream id;
        // std::hex stays in force for both numbers: device 26 and inode 255 would give "1a:ff".
        id << std::hex << info.st_dev << ':' << info.st_ino;
        EXPECT_EQ(item->FolderRelativeId(), id.str());
    }
    EXPECT_EQ(file_->GetBasicPropertiesAsync().Get().Size, 10u);
}

TEST_F(StreamTest, ContentTypesComeFromTheMimeTable) {
    const auto folder = LocalFolder();
    struct Case {
        std::string name;
        std::string type;
    };
    // The files are created empty, so the type can only come from the name. Case in the extension
    // is ignored, and an unknown or absent extension falls back to the general binary type.
    for (const auto& c : std::vector<Case>{{"a.png", "image/png"}, {"b.JPG", "image/jpeg"}, {"c.txt", "text/plain"},
                                           {"d.nosuchtype", "application/octet-stream"}, {"e", "application/octet-stream"}}) {
        EXPECT_EQ(folder->CreateFileAsync(c.name).Get()->ContentType(), c.type) << c.name;
    }
}

}  // namespace
}  // namespace plat::storage::testing
