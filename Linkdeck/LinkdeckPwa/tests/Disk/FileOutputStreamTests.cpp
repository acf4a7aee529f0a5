// Piecewise writes through the page's file writer, and where their results arrive.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

#include "../../../../platform/appmodel/tests/TempFolder.h"
#include "LinkdeckPwa/FileOutputStream.h"
#include "Support/Loops.h"
#include "plat/EventLoop.h"
#include "plat/Exception.h"
#include "plat/storage/StorageEnvironment.h"
#include "plat/storage/StorageItems.h"

namespace LinkdeckPwa {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    bool ok = false;
    std::string error;
    std::thread::id thread;
};

// Awaited from a thread with no context, so it resumes on the thread that completed the task.
plat::Task<Outcome> Observe(plat::Task<bool> task) {
    Outcome outcome;
    try {
        outcome.ok = co_await task;
    } catch (const std::exception& error) {
        outcome.error = error.what();
    }
    // The thread must be read after the await: before it, this would be the thread that called
    // Observe, not the one that delivered the result.
    outcome.thread = std::this_thread::get_id();
    co_return outcome;
}

class FileOutputStreamTest : public ::testing::Test {
protected:
    // LocalFolder() resolves through the scoped environment, so scope_ has to be in place before
    // the body runs. The file ends up at data/LocalState/out.bin, the path Content() reads
    // directly.
    FileOutputStreamTest() : scope_(temp_.Path() / "data") {
        const auto file = plat::storage::ApplicationDataFolders::LocalFolder()->CreateFileAsync("out.bin").Get();
        writer_ = FileOutputStream::Create(file->OpenAsync(plat::storage::FileAccessMode::ReadWrite).Get(),
                                           loop_->Context());
    }
    [[nodiscard]] std::string Content() const {
        std::ifstream in(temp_.Path() / "data" / "LocalState" / "out.bin", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Starts the calls while the context is held, so no result is delivered before its
    // observer waits for it, then waits for every result.
    template <typename F>
    std::vector<Outcome> Calls(F start) {
        // The posted callback blocks the loop's thread until the gate opens. Without it a quick
        // write could finish before Observe awaits it, and the coroutine would then carry on in
        // the test thread and record the wrong thread id.
        std::promise<void> gate;
        loop_->Post([held = gate.get_future().share()] { held.wait(); });
        std::vector<plat::Task<Outcome>> observed;
        for (auto& task : start()) observed.push_back(Observe(std::move(task)));
        gate.set_value();
        std::vector<Outcome> outcomes;
        // Tasks are collected in the order start() returned them, so outcomes[i] belongs to call i
        // whatever order they finish in.
        for (auto& task : observed) {
            EXPECT_TRUE(task.WaitFor(std::chrono::seconds(20)));
            outcomes.push_back(task.Get());
        }
        return outcomes;
    }
    Outcome Call(std::function<plat::Task<bool>()> start) {
        return Calls([&] { return std::vector<plat::Task<bool>>{start()}; }).front();
    }

    // Members are built in this order and destroyed in reverse: the writer goes before the loop it
    // reports to, and the folder outlives the environment rooted in it.
    plat::appmodel::testing::TempFolder temp_;
    plat::storage::ScopedStorageEnvironment scope_;
    std::unique_ptr<plat::EventLoop> loop_ = plat::EventLoop::Start("context");
    std::shared_ptr<FileOutputStream> writer_;
};

TEST_F(FileOutputStreamTest, AwaitedWritesLandInOrderAndAnEmptyOneIsTrue) {
    const auto contextThread = Testing::ThreadOf(*loop_);
    // Each chunk is written and awaited before the next begins. The empty chunk in the middle must
    // report true and add nothing, so the four calls leave six bytes.
    for (const auto& chunk : std::vector<std::vector<std::uint8_t>>{{1}, {2, 3}, {}, {4, 5, 6}}) {
        const auto outcome = Call([&] { return writer_->Write(chunk); });
        EXPECT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(outcome.thread, contextThread);
    }
    EXPECT_TRUE(Call([&] { return writer_->Close(); }).ok);
    EXPECT_EQ(Content(), std::string("\1\2\3\4\5\6", 6));
}

TEST_F(FileOutputStreamTest, UnawaitedWritesAndCloseKeepCallOrder) {
    std::string expected;
    const auto outcomes = Calls([&] {
        std::vector<plat::Task<bool>> pending;
        for (int i = 0; i < 64; ++i) {
            // Letters repeat after 26 writes, so i = 25 gives 'Z', i = 26 gives 'A' again and i =
            // 63 gives 'L'. With three bytes per write, 192 bytes are expected, and a swapped or
            // split write would show in the comparison.
            const auto byte = static_cast<std::uint8_t>('A' + i % 26);
            pending.push_back(writer_->Write(std::vector<std::uint8_t>(3, byte)));
            expected.append(3, static_cast<char>(byte));
        }
        pending.push_back(writer_->Close());
        // Issued after Close was called but before it was awaited. It has to fail anyway, and its
        // byte must not show up in the content.
        pending.push_back(writer_->Write({1}));
        return pending;
    });
    // The bound leaves out the last outcome, so this covers the 64 writes and the Close, 65 in
    // all.
    for (std::size_t i = 0; i + 1 < outcomes.size(); ++i) EXPECT_TRUE(outcomes[i].ok) << i;
    const auto& late = outcomes.back();
    EXPECT_FALSE(late.ok);
    EXPECT_EQ(late.thread, Testing::ThreadOf(*loop_));
    EXPECT_EQ(Content(), expected);
}

TEST_F(FileOutputStreamTest, ADiskFullWriteFailsOnTheContextAndKeepsWhatCameBefore) {
    EXPECT_TRUE(Call([&] { return writer_->Write({1, 2}); }).ok);
    // The limit counts the two bytes already written: one more fits, so of {3, 4, 5} only the 3
    // reaches the file before the write fails.
    scope_.Environment().FailWriteAfter(3);
    const auto outcome = Call([&] { return writer_->Write({3, 4, 5}); });
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.thread, Testing::ThreadOf(*loop_));
    // Read without closing the writer, so the bytes must already be in the file when the result
    // arrives.
    EXPECT_EQ(Content(), std::string("\1\2\3", 3));
}

TEST_F(FileOutputStreamTest, WithoutAContextResultsArriveOnThePool) {
    const auto file = plat::storage::ApplicationDataFolders::LocalFolder()->CreateFileAsync("b.bin").Get();
    // A null context is accepted, while a null stream is refused at the end of this test.
    const auto writer = FileOutputStream::Create(file->OpenAsync(plat::storage::FileAccessMode::ReadWrite).Get(), nullptr);
    auto written = writer->Write({7});
    // An assertion rather than an expectation, so a write that never finishes ends the test here
    // instead of blocking in Get().
    ASSERT_TRUE(written.WaitFor(std::chrono::seconds(20)));
    EXPECT_TRUE(written.Get());
    EXPECT_THROW((void)FileOutputStream::Create(nullptr, nullptr), plat::ArgumentNullException);
}

}  // namespace
}  // namespace LinkdeckPwa
