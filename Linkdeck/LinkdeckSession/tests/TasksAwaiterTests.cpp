#include "LinkdeckSession/Ipc/Logic/TasksAwaiter.h"

#include <gtest/gtest.h>

#include "Common/Testing/RecordingLogger.h"
#include "SessionTestSupport.h"

namespace LinkdeckSession::Ipc::Logic {
namespace {

using Testing::Await;

TEST(TasksAwaiterTest, WaitAllAwaitsTheOthersPastAFailureAndEmptiesTheList) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    TasksAwaiter awaiter;
    plat::TaskCompletionSource<void> first;
    plat::TaskCompletionSource<void> last;
    awaiter.Add(first.GetTask());
    awaiter.Add(plat::FromException<void>(plat::IOException("broken")));
    awaiter.Add(last.GetTask());

    const auto all = awaiter.WaitAll();
    EXPECT_FALSE(all.IsCompleted());
    first.SetResult();
    EXPECT_FALSE(all.IsCompleted()) << "still waiting for the third";
    last.SetResult();
    Await(all);
    EXPECT_EQ(awaiter.Count(), 0U);

    const auto texts = log->Texts();
    ASSERT_EQ(std::count_if(
                  texts.begin(), texts.end(),
                  [](const std::string& line) {
                      return line.find("failed waiting for task: System.IO.IOException - broken") !=
                             std::string::npos;
                  }),
              1);
}

TEST(TasksAwaiterTest, CollectDropsOnlyCompletedTasks) {
    Brindlewave::Testing::ScopedRecordingLogger log;
    TasksAwaiter awaiter;
    plat::TaskCompletionSource<void> running;
    plat::TaskCompletionSource<void> canceled;
    canceled.SetCanceled();
    awaiter.Add(plat::CompletedTask());
    awaiter.Add(running.GetTask());
    awaiter.Add(canceled.GetTask());
    awaiter.Collect();
    EXPECT_EQ(awaiter.Count(), 1U);
    const auto texts = log->Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Collect() removing pending processing task"),
              2);
    running.SetResult();
    Await(awaiter.WaitAll());
    EXPECT_EQ(awaiter.Count(), 0U);
}

}  // namespace
}  // namespace LinkdeckSession::Ipc::Logic
