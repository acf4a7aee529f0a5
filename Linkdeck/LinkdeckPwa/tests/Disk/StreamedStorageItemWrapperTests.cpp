/*
 * Checks a placeholder file whose bytes arrive only after somebody starts to read it. Streamed()
 * puts a wrapper behind an empty photo.jpg, and Cat() reads that path from a separate process,
 * which blocks until the wrapper is answered. MarkAsSuccess() turning true is the tests' signal
 * that a read is waiting, so they poll it before they answer. The answer is a real file, null or a
 * failure, and it is given once: later answers are refused. The remaining tests cover a wrapper
 * around an existing file and one dropped before it is read.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "Common/Testing/RecordingLogger.h"
#include "LinkdeckPwa/WebObjects/Disk/StreamedStorageItemWrapper.h"
#include "Support/DiskFiles.h"
#include "Support/TempFolder.h"
#include "plat/storage/StorageEnvironment.h"

namespace LinkdeckPwa::WebObjects::Disk {
namespace {

namespace fs = std::filesystem;

// Waits for a state another thread reaches, with a generous deadline (no fixed sleep).
template <typename Predicate>
bool Eventually(Predicate predicate) {
    // A steady clock keeps the deadline unaffected by changes to the system time. The predicate
    // may run many times but isn't called again once it has returned true, which matters for
    // predicates that act as well as ask.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

class StreamedWrapperTest : public ::testing::Test {
protected:
    StreamedWrapperTest() {
        Testing::WriteText(Temp() / "photo.jpg", "");
        Testing::WriteText(Local() / "real.jpg", "the phone's bytes");
    }
    [[nodiscard]] fs::path Temp() const { return dataRoot_.Path() / "TempState"; }
    [[nodiscard]] fs::path Local() const { return dataRoot_.Path() / "LocalState"; }

    // Passing null makes a wrapper with no file of its own yet. The streamed file takes over the
    // placeholder's path, so readers that only know the path need no change.
    std::shared_ptr<StreamedStorageItemWrapper> Streamed() {
        auto wrapper = StreamedStorageItemWrapper::CreateStreamedStorageItemWrapper(nullptr);
        const auto made = Testing::Await(
            wrapper->CreateStreamedStorageFile(Testing::FileAt(Temp() / "photo.jpg"), {1, 2}));
        EXPECT_EQ(made->Path(), (Temp() / "photo.jpg").string());
        EXPECT_EQ(wrapper->StreamableFile()->Path(), made->Path());
        return wrapper;
    }

    // std::system blocks until cat ends, and cat can't end before the wrapper is answered, so it
    // runs on its own thread. The caller has to join that thread, both to see the complete output
    // and because destroying a joinable std::thread ends the program.
    std::thread Cat(const fs::path& out) {
        return std::thread(
            [command = "cat '" + (Temp() / "photo.jpg").string() + "' > '" + out.string() + "'"] {
                EXPECT_EQ(std::system(command.c_str()), 0);
            });
    }

    // Declared ahead of storage_, which takes its path. What cat writes goes to the second folder,
    // outside the data root.
    Testing::TempFolder dataRoot_;
    Testing::TempFolder outside_;
    plat::storage::ScopedStorageEnvironment storage_{dataRoot_.Path()};
    Brindlewave::Testing::ScopedRecordingLogger log_;
};

TEST_F(StreamedWrapperTest, ReadersGetTheRealFilesBytesOnceThePageAnswers) {
    const auto wrapper = Streamed();
    // Nobody has opened the file yet, so there is no request to mark.
    EXPECT_FALSE(wrapper->MarkAsSuccess());
    auto early = Cat(outside_.Path() / "early");
    ASSERT_TRUE(
        Eventually([&] { return wrapper->MarkAsSuccess(); }));  // the read asked for the data
    // The shell creates the output file before cat starts, so it exists by now but stays empty
    // while the read is held.
    EXPECT_EQ(Testing::ReadText(outside_.Path() / "early"), "");
    EXPECT_TRUE(wrapper->SetStorageFileTaskResult(Testing::FileAt(Local() / "real.jpg")));
    early.join();
    const auto cmp = "cmp '" + (outside_.Path() / "early").string() + "' '" +
                     (Local() / "real.jpg").string() + "'";
    EXPECT_EQ(std::system(cmp.c_str()), 0) << Testing::ReadText(outside_.Path() / "early");
    // A reader that comes after the answer gets the same bytes without a new request to the page.
    auto late = Cat(outside_.Path() / "late");
    late.join();
    EXPECT_EQ(Testing::ReadText(outside_.Path() / "late"), "the phone's bytes");
    EXPECT_FALSE(wrapper->SetStorageFileTaskResult(nullptr));  // a second answer changes no read
    EXPECT_FALSE(wrapper->MarkAsSuccess());
    EXPECT_EQ(Testing::ReadText(Testing::FileAt(Temp() / "photo.jpg")->Path()),
              "the phone's bytes");
}

TEST_F(StreamedWrapperTest, NoFileOrAFailureEndsReadsEarlyAndFailsInProcessOnes) {
    const struct {
        const char* name;
        bool fail;
    } cases[] = {{"cancelled", false}, {"failed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto wrapper = Streamed();
        auto outside = Cat(outside_.Path() / c.name);
        ASSERT_TRUE(Eventually([&] { return wrapper->MarkAsSuccess(); }));
        if (c.fail) {
            wrapper->FailStorageFileTaskResult("phone went away");
        } else {
            // Null is a valid first answer and is accepted with true. It means that no file will
            // come.
            EXPECT_TRUE(wrapper->SetStorageFileTaskResult(nullptr));
        }
        outside.join();
        // The outside process sees an ordinary end of file with no bytes, and cat still exits with
        // 0. Only the read through the storage API below learns that something went wrong, as an
        // exception.
        EXPECT_EQ(Testing::ReadText(outside_.Path() / c.name), "");
        const auto file = Testing::FileAt(Temp() / "photo.jpg");
        auto read = file->StorageFile()->ReadAllBytesAsync();
        ASSERT_TRUE(read.WaitFor(std::chrono::seconds(30)));
        if (c.fail) {
            EXPECT_THROW((void)read.Get(), plat::IOException);
        } else {
            EXPECT_THROW((void)read.Get(), plat::PlatformException);
        }
        // The null or the failure already settled the result, so a real file offered now is
        // refused.
        EXPECT_FALSE(wrapper->SetStorageFileTaskResult(Testing::FileAt(Local() / "real.jpg")));
        EXPECT_TRUE(wrapper->MarkAsSuccess());
        EXPECT_TRUE(Testing::Await(wrapper->DeleteDummyFile()));
        EXPECT_FALSE(fs::exists(Temp() / "photo.jpg"));
        EXPECT_TRUE(Testing::Await(wrapper->DeleteDummyFile()));  // nothing left to delete
        // DeleteDummyFile removed the placeholder, and the next round's Streamed() needs it at the
        // same path.
        Testing::WriteText(Temp() / "photo.jpg", "");
    }
    std::size_t failedLines = 0;
    for (const auto& line : log_->Lines()) {
        if (line.level == Brindlewave::UiCommon::level_enum::err &&
            line.line.find("Failed. Closing incomplete stream Exception ex=") !=
                std::string::npos) {
            ++failedLines;
        }
    }
    EXPECT_EQ(failedLines, 2U);  // the failed case's two reads, once each
}

TEST_F(StreamedWrapperTest, AWrapperOfAnExistingFileStreamsNothing) {
    const auto existing = Testing::FileAt(Local() / "real.jpg");
    const auto wrapper = StreamedStorageItemWrapper::CreateStreamedStorageItemWrapper(existing);
    EXPECT_TRUE(wrapper->MarkAsSuccess());
    const auto placeholder = Testing::FileAt(Temp() / "photo.jpg");
    // The wrapper already has a real file, so it hands that back and leaves the placeholder alone.
    EXPECT_EQ(Testing::Await(wrapper->UpdateDraggableFile(placeholder, {})),
              existing->StorageFile());
    struct ::stat status {};
    // lstat doesn't follow links, so a symbolic link put in the placeholder's place would be
    // noticed. The path must still be a regular file.
    ASSERT_EQ(::lstat((Temp() / "photo.jpg").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));

    int requested = 0;
    (void)wrapper->FileRequested.Add([&] { ++requested; });
    // A request made while the wrapper isn't invocable is dropped, not held back: after invoking
    // is allowed again, one further call brings the count to 1, not 2.
    wrapper->SetIsInvocable(false);
    wrapper->InvokeRequestFile();
    wrapper->SetIsInvocable(true);
    wrapper->InvokeRequestFile();
    EXPECT_EQ(requested, 1);
}

TEST_F(StreamedWrapperTest, DroppingAStreamedFileNobodyReadLeavesNoThread) {
    auto wrapper = Streamed();
    wrapper.reset();  // the wrapper and its streamed file go; the serving thread is joined
    const auto file = Testing::FileAt(Temp() / "photo.jpg");
    auto read = file->StorageFile()->ReadAllBytesAsync();
    // The path can still be opened after the wrapper is gone, but the read must fail rather than
    // wait for an answer nobody can give. The time limit turns such a hang into a test failure.
    ASSERT_TRUE(read.WaitFor(std::chrono::seconds(30)));
    EXPECT_THROW((void)read.Get(), plat::IOException);
}

}  // namespace
}  // namespace LinkdeckPwa::WebObjects::Disk
