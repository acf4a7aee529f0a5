/*
 * Replaces a placeholder file with a FIFO whose bytes a handler supplies on demand, then reads it
 * both through the storage classes and from outside them. Each read produces a request; the test
 * takes it from the producer, writes to it and ends it by disposing, failing or dropping it. The
 * reader's outcome follows from that ending, so a test starts the read first, then takes the
 * request, and only then waits for the read. Waits on tasks and requests are bounded, which turns
 * a stuck handover into a test failure.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <source_location>
#include <thread>

#include "StorageTestSupport.h"
#include "plat/Exception.h"
#include "plat/TaskCompletionSource.h"
#include "plat/storage/StreamedFiles.h"

namespace plat::storage {
namespace {

using namespace std::chrono_literals;
using testing::ReadText;
using testing::WriteText;
namespace fs = std::filesystem;

// The default argument is evaluated at the call, so a timeout is reported at the line of the
// waiting test and not in here.
template <typename T>
T Await(Task<T> task, std::source_location where = std::source_location::current()) {
    if (!task.WaitFor(30s)) {
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << "the task did not complete";
        // There is no value to return after a timeout, and calling Get would block on the same
        // task again.
        throw TimeoutException("the task did not complete");
    }
    return task.Get();
}

// A handler that hands each request to the test, which then plays the producer.
class Producer {
public:
    StreamedFileDataRequestedHandler Handler() {
        // Captures the producer by pointer, so the producer must outlive every file that was given
        // this handler.
        return [this](std::shared_ptr<StreamedFileDataRequest> request) {
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(request));
            arrived_.notify_all();
        };
    }
    // The n-th request (from 0), waited for.
    std::shared_ptr<StreamedFileDataRequest> Take(std::size_t n) {
        std::unique_lock lock(mutex_);
        // The predicate is checked before waiting, so a request that came before this call is
        // found at once.
        EXPECT_TRUE(arrived_.wait_for(lock, 30s, [&] { return requests_.size() > n; }));
        // Checked again because the wait may have timed out; the caller then gets null. The list
        // keeps its own reference to the request, so dropping the returned pointer does not let it
        // go.
        return requests_.size() > n ? requests_[n] : nullptr;
    }
    // Lets go of the list's references only; a request a test still holds lives on. Counting for
    // Take starts again from 0.
    void Forget() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::shared_ptr<StreamedFileDataRequest>> requests_;
};

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

class StreamedFileTest : public testing::StorageTest {
protected:
    std::shared_ptr<StorageFile> MakeStreamed(const std::string& name = "photo.jpg") {
        WriteText(Local() / name, "placeholder");
        const auto placeholder = Await(LocalFolder()->GetFileAsync(name));
        return Await(
            StorageFile::ReplaceWithStreamedFileAsync(placeholder, producer_.Handler(), nullptr));
    }

    // `cat` of the path into `out`, in another thread, as an outside app reads it.
    std::thread OutsideRead(const fs::path& path, const fs::path& out) {
        // The command is built here, before the thread starts, so the thread does not refer to the
        // path arguments after this function returns. The caller must join the thread.
        return std::thread([command = "cat '" + path.string() + "' > '" + out.string() + "'"] {
            EXPECT_EQ(std::system(command.c_str()), 0);
        });
    }

    // A fixture member, so it outlives the file objects local to a test body, whose threads may
    // still call the handler.
    Producer producer_;
};

TEST_F(StreamedFileTest, ThePlaceholderBecomesAPrivateFifoKeepingItsNameAndType) {
    const auto file = MakeStreamed();
    struct ::stat status {};
    ASSERT_EQ(::lstat((Local() / "photo.jpg").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    // The mask drops the file type bits and leaves the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(status.st_mode & 0777, 0600U);
    EXPECT_EQ(file->Name(), "photo.jpg");
    EXPECT_EQ(file->ContentType(), "image/jpeg");
    EXPECT_EQ(Await(LocalFolder()->GetFilesAsync()).size(), 1U);  // no temporary left beside it
}

TEST_F(StreamedFileTest, InProcessReadsGoThroughTheHandlerWithTheirOutcomes) {
    const auto file = MakeStreamed();
    const auto other =
        Await(LocalFolder()->GetFileAsync("photo.jpg"));  // another object, same path
    auto read = other->ReadAllBytesAsync();
    const auto request = producer_.Take(0);
    // With no data written and the request still open, the read has to be pending.
    EXPECT_FALSE(read.IsCompleted());
    Await(request->WriteAsync(Bytes("hello ")));
    Await(request->WriteAsync(Bytes("world")));
    request->Dispose();
    EXPECT_EQ(Await(read), Bytes("hello world"));

    auto copy = file->CopyAsync(LocalFolder(), "copy.jpg");
    // The two failure modes reach an in-process reader differently: Incomplete as a particular
    // result code, Failed as an IOException.
    producer_.Take(1)->FailAndClose(StreamedFileFailureMode::Incomplete);
    try {
        (void)Await(copy);
        ADD_FAILURE() << "an incomplete copy succeeded";
    } catch (const PlatformException& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.HResult()), 0x80070026U);
    }
    // The failed copy must not leave a partial target behind.
    EXPECT_FALSE(fs::exists(Local() / "copy.jpg"));

    auto failed = file->OpenReadAsync();
    producer_.Take(2)->FailAndClose(StreamedFileFailureMode::Failed);
    EXPECT_THROW((void)Await(failed), IOException);
    auto dropped = file->ReadAllBytesAsync();
    (void)producer_.Take(3);
    // The pointer from Take was discarded just above, so the list holds the test's last reference
    // to this request.
    producer_.Forget();  // a request let go without an ending fails its read
    EXPECT_THROW((void)Await(dropped), IOException);
}

TEST_F(StreamedFileTest, AnOutsideReaderWaitsForTheDataAndSeesAnEarlyEndAsTheEnd) {
    const auto file = MakeStreamed();
    auto reader = OutsideRead(Local() / "photo.jpg", Root() / "out1");
    const auto request = producer_.Take(0);
    Await(request->WriteAsync(Bytes("all of it")));
    request->Dispose();
    reader.join();
    EXPECT_EQ(ReadText(Root() / "out1"), "all of it");

    auto second = OutsideRead(Local() / "photo.jpg", Root() / "out2");
    const auto partial = producer_.Take(1);
    Await(partial->WriteAsync(Bytes("part")));
    // A FIFO can only signal end of data, so cat exits with 0 and keeps the four bytes; the
    // failure is visible to in-process readers alone.
    partial->FailAndClose(StreamedFileFailureMode::Incomplete);
    second.join();
    EXPECT_EQ(ReadText(Root() / "out2"), "part");
}

TEST_F(StreamedFileTest, EachOfManyReadersOneAfterAnotherGetsItsOwnWholeData) {
    // The next reader opens the moment the last one has its data, while the file's thread
    // is still finishing that request: it must wait for its own data, never see an empty file.
    const auto file = MakeStreamed();
    for (std::size_t n = 0; n < 100; ++n) {
        SCOPED_TRACE(n);
        std::string seen;
        std::thread reader([&] { seen = ReadText(Local() / "photo.jpg"); });
        // Requests are not forgotten between rounds, so round n waits for index n; an extra or
        // missing request would shift the numbering.
        const auto request = producer_.Take(n);
        if (request) {
            Await(request->WriteAsync(Bytes("read " + std::to_string(n))));
            request->Dispose();
        }
        // Joined before the assertions: a failed ASSERT returns from the test, and destroying a
        // joinable thread would terminate the process. The join also makes it valid to read the
        // captured string.
        reader.join();
        ASSERT_NE(request, nullptr) << "the reader saw \"" << seen << "\"";
        ASSERT_EQ(seen, "read " + std::to_string(n));
    }
}

TEST_F(StreamedFileTest, OtherFifosAreRefusedWithoutBlocking) {
    const auto local = LocalFolder();  // made on first use
    ASSERT_EQ(::mkfifo((Local() / "stranger").c_str(), 0600), 0);
    const auto stranger = Await(local->GetFileAsync("stranger"));
    // This FIFO has no writer, so an ordinary blocking open for reading would hang; the reads must
    // fail instead.
    EXPECT_THROW((void)Await(stranger->ReadAllBytesAsync()), IOException);
    EXPECT_THROW((void)Await(stranger->OpenReadAsync()), IOException);
}

TEST_F(StreamedFileTest, DeletingOrDroppingTheFileEndsItsThreadAndAReadInFlight) {
    auto file = MakeStreamed();
    auto read = file->ReadAllBytesAsync();
    (void)producer_.Take(0);
    // Taking the request first guarantees that the read has reached the handler, so the delete
    // meets a read in flight.
    Await(file->DeleteAsync());
    EXPECT_THROW((void)Await(read), IOException);
    EXPECT_FALSE(fs::exists(Local() / "photo.jpg"));

    auto unread = MakeStreamed("never.jpg");
    unread.reset();  // no reader ever came: the waiting thread is released and joined
    // Dropping the object leaves the entry on disk, so the lookup still succeeds; with nobody to
    // serve it, the read is refused.
    EXPECT_THROW((void)Await(Await(LocalFolder()->GetFileAsync("never.jpg"))->ReadAllBytesAsync()),
                 IOException);
}

}  // namespace
}  // namespace plat::storage
