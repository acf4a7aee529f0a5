/*
 * Exercises a store that matches results to requests by id. CreatePendingTask gives out an id,
 * ResolvePendingTask supplies its result and WaitForTask delivers it, with resolve and wait coming
 * in either order. An entry leaves the store once its result is delivered, when it is discarded,
 * or when it is cancelled without a result. The tests follow these steps through the lines each
 * store logs under its own tag. The last test shares one store between two threads.
 */
#include "Common/Tasks/PendingTasksStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "../TestSupport.h"
#include "Common/Testing/RecordingLogger.h"

namespace Brindlewave::Tasks {
namespace {

using Testing::Await;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Testing::LoggedLine;
using ::testing::MatchesRegex;
using Testing::ScopedRecordingLogger;
using UiCommon::level_enum;

class PendingTasksStoreTest : public ::testing::Test {
protected:
    // What the store logged under its own tag, in order.
    [[nodiscard]] std::vector<LoggedLine> StoreLines() const {
        std::vector<LoggedLine> lines;
        for (const auto& line : log->Lines()) {
            // Each store has a tag of its own, so a second store in the same test adds no lines
            // here.
            if (line.tag == store.Tag()) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    [[nodiscard]] static LoggedLine Error(const PendingTasksStore& store, std::string text) {
        return Testing::Line(level_enum::err, store.Tag(), std::move(text));
    }

    // Must come before the store, whose constructor logs the start id that several tests read.
    ScopedRecordingLogger log;
    PendingTasksStore store;
};

// The start is random, so the log is the only place a test can learn it. The text after the prefix
// is parsed: ".ctor() start id=1234" gives 1234.
[[nodiscard]] std::int64_t StartIdOf(const PendingTasksStore& store,
                                     const std::vector<LoggedLine>& lines) {
    for (const auto& line : lines) {
        if (line.tag == store.Tag() && line.line.starts_with(".ctor() start id=")) {
            return std::stoll(line.line.substr(std::string(".ctor() start id=").size()));
        }
    }
    // Marks the test as failed without leaving the function, which must return a value. The -1
    // lies outside the valid range of starts, so it cannot pass for a real one.
    ADD_FAILURE() << "no start line for " << store.Tag();
    return -1;
}

TEST_F(PendingTasksStoreTest, IdsStartOneAboveARandomStartOfTheirOwnStore) {
    PendingTasksStore other;
    const auto lines = log->Lines();
    const auto start = StartIdOf(store, lines);
    const auto otherStart = StartIdOf(other, lines);

    EXPECT_THAT(store.Tag(), MatchesRegex("PendingTasksStore-[0-9]{4}"));
    EXPECT_GE(start, 0);
    // The bound is 1073741823, so even the highest start leaves more than a billion ids before the
    // counter wraps.
    EXPECT_LT(start, 0x3FFFFFFF);
    EXPECT_NE(start, otherStart);
    EXPECT_EQ(store.GetNewTaskId(), start + 1);
    EXPECT_EQ(store.GetNewTaskId(), start + 2);
    // Two ids were already taken from the first store, yet this one is at its first: the counters
    // are separate.
    EXPECT_EQ(other.GetNewTaskId(), otherStart + 1);
}

TEST(PendingTasksStoreIds, WrapFromTheLargestToTheSmallestInt32) {
    Testing::ScopedLoggerImpl quiet(nullptr);
    // Passing a start replaces the random one. With 2147483646 the first id is 2147483647 and the
    // next wraps to -2147483648, so a negative id is valid and must not be read as an error.
    PendingTasksStore store(INT32_MAX - 1);
    EXPECT_EQ(store.GetNewTaskId(), INT32_MAX);
    EXPECT_EQ(store.GetNewTaskId(), INT32_MIN);
    EXPECT_EQ(store.GetNewTaskId(), INT32_MIN + 1);
}

TEST_F(PendingTasksStoreTest, AWaiterGetsTheResultResolvedAfterItBegan) {
    const auto id = Await(store.CreatePendingTask());
    // Starts waiting before there is a result, so the task stays pending until the resolve.
    const auto waiting = store.WaitForTask<std::string>(id);
    EXPECT_FALSE(waiting.IsCompleted());

    Await(store.ResolvePendingTask(id, std::string("reply")));

    EXPECT_EQ(Await(waiting), "reply");
    const auto n = std::to_string(id);
    // The store's first id is its start plus one, hence id - 1 in the first line. With a waiter
    // present, the resolve itself removes the entry, which is why "Removed" directly follows "Got
    // result".
    EXPECT_THAT(StoreLines(),
                ElementsAre(Testing::Line(level_enum::debug, store.Tag(),
                                          ".ctor() start id=" + std::to_string(id - 1)),
                            Testing::Line(level_enum::debug, store.Tag(),
                                          "CreatePendingTask() Added pending id " + n + " to list"),
                            Testing::Line(level_enum::debug, store.Tag(),
                                          "WaitForTask() Waiting for result for message " + n),
                            Testing::Line(level_enum::debug, store.Tag(),
                                          "ResolvePendingTask() Got result " + n),
                            Testing::Line(level_enum::debug, store.Tag(),
                                          "ResolvePendingTask() Removed " + n + " from list")));
}

TEST_F(PendingTasksStoreTest, AResultResolvedBeforeItsWaitIsStillDelivered) {
    const auto id = Await(store.CreatePendingTask());
    // Nobody waits yet, so the store has to keep the value with the entry.
    Await(store.ResolvePendingTask(id, 42));

    EXPECT_EQ(Await(store.WaitForTask<int>(id)), 42);
    // The waiter took it: the entry is gone.
    EXPECT_EQ(Await(store.WaitForTask<int>(id)), std::nullopt);
    EXPECT_THAT(StoreLines(), Contains(Error(store, "WaitForTask() Message id " +
                                                        std::to_string(id) + " no longer exists")));
}

TEST_F(PendingTasksStoreTest, ASecondResolveIsLoggedAsAnErrorAndChangesNothing) {
    const auto id = Await(store.CreatePendingTask());
    Await(store.ResolvePendingTask(id, 1));
    // The first result is stored but not yet taken. The error says the id no longer exists,
    // although its entry is still there and still holds 1.
    Await(store.ResolvePendingTask(id, 2));

    EXPECT_EQ(Await(store.WaitForTask<int>(id)), 1);
    EXPECT_THAT(StoreLines(), Contains(Error(store, "ResolvePendingTask() id " +
                                                        std::to_string(id) + " no longer exists")));
}

TEST_F(PendingTasksStoreTest, AnUnknownIdOrAResultOfAnotherTypeGivesNothing) {
    // No id has been created in this store, so 17 is unknown whatever its random start was.
    EXPECT_EQ(Await(store.WaitForTask<int>(17)), std::nullopt);
    EXPECT_THAT(StoreLines(),
                Contains(Error(store, "WaitForTask() Message id 17 no longer exists")));

    const auto id = Await(store.CreatePendingTask());
    Await(store.ResolvePendingTask(id, std::string("text")));
    // The stored value is a string, so asking for an int gives an empty optional, not an exception
    // or a conversion.
    EXPECT_EQ(Await(store.WaitForTask<int>(id)), std::nullopt);
}

TEST_F(PendingTasksStoreTest, CancelAllFailsEveryWaiterAndEmptiesTheStore) {
    const auto first = Await(store.CreatePendingTask());
    const auto second = Await(store.CreatePendingTask());
    // The braces form an initializer list, whose elements must share one type and which lives as
    // long as this variable.
    const auto waits = {store.WaitForTask<int>(first), store.WaitForTask<int>(second)};

    Await(store.CancelAll());

    for (const auto& wait : waits) {
        ASSERT_TRUE(Testing::Completes(wait));
        // A wait that was under way ends with an exception, unlike a wait for an unknown id, which
        // gives an empty optional.
        EXPECT_THROW(wait.Get(), plat::TaskCanceledException);
    }
    EXPECT_THAT(StoreLines(),
                Contains(Testing::Line(level_enum::debug, store.Tag(), "CancelAll()")));
    // The entries went with the cancel, so a late result finds nothing to complete and is only
    // logged as an error.
    Await(store.ResolvePendingTask(first, 1));
    EXPECT_THAT(StoreLines(),
                Contains(Error(store, "ResolvePendingTask() id " + std::to_string(first) +
                                          " no longer exists")));
}

// A peer that answers and disconnects at once: the disconnect's CancelAll comes between the
// result and the wait that the status reply was holding up.
TEST_F(PendingTasksStoreTest, CancelAllKeepsAResultThatArrivedBeforeItsWait) {
    const auto answered = Await(store.CreatePendingTask());
    const auto unanswered = Await(store.CreatePendingTask());
    Await(store.ResolvePendingTask(answered, 7));

    Await(store.CancelAll());

    // CancelAll drops entries that have no result but leaves a stored one for its waiter.
    EXPECT_EQ(Await(store.WaitForTask<int>(answered)), 7);
    // This wait begins after its entry was dropped, so it is treated as an unknown id and does not
    // throw.
    EXPECT_EQ(Await(store.WaitForTask<int>(unanswered)), std::nullopt);
}

TEST_F(PendingTasksStoreTest, DiscardRemovesAnEntryAndIgnoresAnUnknownIdSilently) {
    const auto id = Await(store.CreatePendingTask());
    Await(store.DiscardPendingTask(id));
    EXPECT_THAT(StoreLines(), Contains(Testing::Line(level_enum::debug, store.Tag(),
                                                     "DiscardPendingTask() Removed pending item " +
                                                         std::to_string(id) + " from list")));

    // Remembers the log's length so that only lines written by the next two calls are checked.
    const auto before = log->Lines().size();
    Await(store.DiscardPendingTask(id));
    Await(store.DiscardPendingTask(12345));
    const auto lines = log->Lines();
    // Lines from other tags may still appear, so the check is for the store's tag, not for an
    // unchanged length.
    for (std::size_t i = before; i < lines.size(); ++i) {
        EXPECT_NE(lines[i].tag, store.Tag()) << lines[i].line;
    }
}

// Under ThreadSanitizer: senders and a receiver use one store at once.
TEST(PendingTasksStoreThreads, SendersAndAReceiverShareTheStore) {
    Testing::ScopedLoggerImpl quiet(nullptr);
    PendingTasksStore store;
    constexpr int kRequests = 100;
    // Both vectors get their full size up front, so the threads work on existing elements and
    // nothing is reallocated under them.
    std::vector<std::int32_t> ids(kRequests);
    std::vector<plat::Task<std::optional<int>>> waits(kRequests);
    for (int i = 0; i < kRequests; ++i) {
        // Every id exists before the threads start. From then on the ids are only read.
        ids[i] = Await(store.CreatePendingTask());
    }
    {
        // For each id the resolve may come before or after the wait, and both orders have to
        // deliver the value.
        std::jthread receiver([&] {
            for (int i = 0; i < kRequests; ++i) {
                Await(store.ResolvePendingTask(ids[i], i));
            }
        });
        std::jthread sender([&] {
            for (int i = 0; i < kRequests; ++i) {
                waits[i] = store.WaitForTask<int>(ids[i]);
            }
        });
    }
    for (int i = 0; i < kRequests; ++i) {
        // The value is the request's own index, so a result delivered to the wrong waiter shows up
        // as well as a lost one.
        EXPECT_EQ(Await(waits[i]), i);
    }
}

}  // namespace
}  // namespace Brindlewave::Tasks
